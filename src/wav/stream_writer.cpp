#include "wav/stream_writer.h"

#include "wav/file_io.h"
#include "wav/saved_format.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wav {

StreamWriter::StreamWriter(const std::string& path, const SF_INFO& info, std::uint64_t frames)
    : Writer(info, frames), fd_(STDOUT_FILENO) {
    if (!streamEncoding(info.format)) {
        fail("a stream is written as WAV in PCM or floats only");
        return;
    }
    if (!isStandardStream(path)) {
        owned_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        fd_ = owned_.get();
        if (!owned_.valid()) {
            fail(systemError("cannot open"));
            return;
        }
    }
    const std::vector<unsigned char> header = streamHeader(info, frames);
    writeBytes(header.data(), header.size());
}

bool StreamWriter::writeBytes(const void* data, std::size_t size) {
    if (writeFully(fd_, data, size))
        return true;
    fail(systemError("cannot write"));
    return false;
}

// Little-endian samples as WAV stores them: 8-bit PCM unsigned, wider PCM signed.
bool StreamWriter::put(const double* x, std::size_t frames) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "samples are written to streams in the machine's byte order");
    const std::size_t count = frames * channels();
    if (coding().kind == SampleCoding::Kind::Double)
        return writeBytes(x, count * sizeof(double));
    const std::size_t width = std::size_t(coding().bits / 8);
    bytes_.resize(count * width);
    unsigned char* to = bytes_.data();
    if (coding().kind == SampleCoding::Kind::Float) {
        for (std::size_t i = 0; i < count; ++i, to += width) {
            const float f = float(x[i]);
            std::memcpy(to, &f, width);
        }
    } else {
        const std::int32_t* q = integers(x, count);
        for (std::size_t i = 0; i < count; ++i, to += width) {
            const std::uint32_t top = std::uint32_t(q[i]) >> (32 - 8 * width);
            if (width == 1)
                *to = static_cast<unsigned char>(top ^ 0x80);
            else
                std::memcpy(to, &top, width);
        }
    }
    return writeBytes(bytes_.data(), bytes_.size());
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
