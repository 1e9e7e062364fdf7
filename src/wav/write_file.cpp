#include "wav/write_file.h"

#include "wav/file_io.h"
#include "wav/replacing_file_writer.h"
#include "wav/stream_writer.h"

#include <sys/stat.h>

namespace wav {

namespace {

// A writer that has nothing to write to.
class RefusedWriter : public Writer {
  public:
    explicit RefusedWriter(const std::string& why) : Writer(0) { fail(why); }
    std::string commit() override { return error_; }

  private:
    bool put(const double*, std::size_t) override { return false; }
};

} // namespace

std::unique_ptr<Writer> openWriter(const std::string& path, std::uint64_t samples) {
    if (path.empty())
        return std::make_unique<RefusedWriter>("no file name given");
    if (isStandardStream(path))
        return std::make_unique<StreamWriter>(path, samples);
    // A pipe or a device cannot be replaced by a rename: it is written in place.
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return std::make_unique<StreamWriter>(path, samples);
    return std::make_unique<ReplacingFileWriter>(path, samples, exists ? &existing : nullptr);
}

std::string writeFile(const std::string& path, const Samples& samples) {
    const std::unique_ptr<Writer> writer = openWriter(path, samples.size());
    writer->write(samples.data(), samples.size());
    return writer->commit();
}

} // namespace wav
