#include "sound_file/stream_writer.h"

#include "base/file_io.h"
#include "metadata/metadata_room.h"
#include "metadata/riff_metadata.h"
#include "sound_file/wav_header.h"

#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wavfx {

namespace {

// libsndfile's virtual file over the bytes a stream writer has yet to write: what it
// writes is appended, as a headerless file never goes back.
sf_count_t encodedLength(void* user) {
    return sf_count_t(static_cast<std::vector<unsigned char>*>(user)->size());
}
sf_count_t encodedSeek(sf_count_t offset, int, void*) { return offset; }
sf_count_t encodedRead(void*, sf_count_t, void*) { return 0; }
sf_count_t encodedWrite(const void* data, sf_count_t count, void* user) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(user);
    const auto* from = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), from, from + count);
    return count;
}
sf_count_t encodedTell(void* user) { return encodedLength(user); }
SF_VIRTUAL_IO encodedBytes{encodedLength, encodedSeek, encodedRead, encodedWrite, encodedTell};

// The low `Bytes` bytes of a value, in little-endian order.
template <std::size_t Bytes> void putLow(unsigned char* to, std::uint32_t value) {
    std::memcpy(to, &value, Bytes);
}

} // namespace

StreamWriter::StreamWriter(const std::string& path, const SF_INFO& info, std::uint64_t frames,
                           std::uint32_t channelMask, const Metadata& metadata)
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
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    if (encoding == SF_FORMAT_ULAW || encoding == SF_FORMAT_ALAW) {
        SF_INFO raw = info;
        raw.format = SF_FORMAT_RAW | encoding;
        encoder_ = SndFile(sf_open_virtual(&encodedBytes, SFM_WRITE, &raw, &bytes_));
        if (!encoder_) {
            fail(sf_strerror(nullptr));
            return;
        }
    }
    const std::string chunks = riffMetadataChunks(keptIn(info.format, metadata));
    const std::vector<unsigned char> header =
        streamHeader(info, frames, channelMask, chunks.size());
    if (streamDataBytes(info, frames) & 1)
        trailer_ += '\0';
    trailer_ += chunks;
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
    if (encoder_) {
        // As a file of them is written: 16-bit integers, which libsndfile encodes.
        bytes_.clear();
        const std::int32_t* q = integers(x, count);
        if (sf_writef_int(encoder_.get(), q, sf_count_t(frames)) != sf_count_t(frames)) {
            fail(sf_strerror(encoder_.get()));
            return false;
        }
        return writeBytes(bytes_.data(), bytes_.size());
    }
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
    if (error().empty())
        writeBytes(trailer_.data(), trailer_.size());
    if (owned_.close() != 0)
        fail(systemError("cannot close"));
    return error();
}

} // namespace wavfx
