#include "wav/stream_writer.h"

#include "wav/file_io.h"
#include "wav/saved_format.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wav {

namespace {

// The low `Bytes` bytes of a value, in little-endian order.
template <std::size_t Bytes> void putLow(unsigned char* to, std::uint32_t value) {
    // Copies the first bytes in memory, which are the low ones only on a little-endian machine;
    // put() asserts that order at compile time.
    std::memcpy(to, &value, Bytes);
}

} // namespace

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
        for (std::size_t i = 0; i < count; ++i, to += sizeof(float)) {
            const float f = float(x[i]);
            std::memcpy(to, &f, sizeof f);
        }
    } else {
        const std::int32_t* q = integers(x, count);
        switch (width) {
        case 1:
            for (std::size_t i = 0; i < count; ++i)
                to[i] = static_cast<unsigned char>((std::uint32_t(q[i]) >> 24) ^ 0x80);
            break;
        case 2:
            for (std::size_t i = 0; i < count; ++i, to += 2)
                putLow<2>(to, std::uint32_t(q[i]) >> 16);
            break;
        case 3:
            for (std::size_t i = 0; i < count; ++i, to += 3)
                putLow<3>(to, std::uint32_t(q[i]) >> 8);
            break;
        default:
            for (std::size_t i = 0; i < count; ++i, to += 4)
                putLow<4>(to, std::uint32_t(q[i]));
            break;
        }
    }
    return writeBytes(bytes_.data(), bytes_.size());
}

Failure StreamWriter::commit() {
    if (!error().empty())
        return error();
    checkComplete();
    if (owned_.close() != 0)
        fail(systemError("cannot close"));
    return error();
}

} // namespace wav
