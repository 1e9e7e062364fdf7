#include "sound_file/saving.h"

#include "base/file_io.h"
#include "sound_file/replacing_file_writer.h"
#include "sound_file/stream_writer.h"
#include "sound_file/wav_header.h"

#include <sys/stat.h>

namespace wavfx {

namespace {

// A writer that has nothing to write to.
class RefusedWriter : public Writer {
  public:
    explicit RefusedWriter(const std::string& why) : Writer(SF_INFO{0, 0, 1, 0, 0, 0}, 0) {
        fail(why);
    }
    Failure commit() override { return error(); }

  private:
    bool put(const double*, std::size_t) override { return false; }
};

} // namespace

bool writtenInPlace(const std::string& path) {
    struct stat existing {};
    return isStandardStream(path) ||
           (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode));
}

std::unique_ptr<Writer> openWriter(const std::string& path, const SF_INFO& info,
                                   std::uint64_t frames, const PartialFileAnnouncer& announce,
                                   Existing keeping, bool flushReplaced,
                                   std::optional<std::uint32_t> channelMask,
                                   const Metadata& metadata) {
    if (path.empty())
        return std::make_unique<RefusedWriter>("no file name given");
    struct stat link {};
    if (keeping == Existing::Keep && !isStandardStream(path) && ::lstat(path.c_str(), &link) == 0)
        return std::make_unique<RefusedWriter>("it exists");
    if (isStandardStream(path))
        return std::make_unique<StreamWriter>(path, info, frames, channelMask.value_or(0),
                                              metadata);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return std::make_unique<StreamWriter>(path, info, frames, channelMask.value_or(0),
                                              metadata);
    return std::make_unique<ReplacingFileWriter>(path, info, frames, exists ? &existing : nullptr,
                                                 announce, keeping == Existing::Keep, flushReplaced,
                                                 channelMask, metadata);
}

Failure saveWindowFile(const std::string& path, const Samples& samples, const Progress& progress) {
    // Opening a named pipe for writing waits for a reader, for good if none comes.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode))
        return S_ISFIFO(existing.st_mode) ? "it is a named pipe: a save goes to a file"
                                          : "it is a device: a save goes to a file";
    const std::unique_ptr<Writer> writer =
        openWriter(path, savedFileInfo(samples.size()), samples.size());
    inStretches(samples.size(), progress, [&](std::size_t from, std::size_t count) {
        return writer->write(samples.data() + from, count) ? count : 0;
    });
    return writer->commit();
}

} // namespace wavfx
