#include "wav/stream_writer.h"

#include "wav/file_io.h"
#include "wav/saved_format.h"

#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wav {

StreamWriter::StreamWriter(const std::string& path, std::uint64_t samples)
    : Writer(samples), fd_(STDOUT_FILENO) {
    if (!isStandardStream(path)) {
        owned_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        fd_ = owned_.get();
        if (!owned_.valid()) {
            fail(systemError("cannot open"));
            return;
        }
    }
    const std::vector<unsigned char> header = savedFileHeader(samples);
    writeBytes(header.data(), header.size());
}

bool StreamWriter::writeBytes(const void* data, std::size_t size) {
    if (writeFully(fd_, data, size))
        return true;
    fail(systemError("cannot write"));
    return false;
}

bool StreamWriter::put(const double* x, std::size_t count) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "samples are written to streams in the machine's byte order");
    return writeBytes(x, count * sizeof(double));
}

std::string StreamWriter::commit() {
    if (!error_.empty())
        return error_;
    checkComplete();
    if (owned_.close() != 0)
        fail(systemError("cannot close"));
    return error_;
}

} // namespace wav
