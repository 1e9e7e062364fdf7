#include "riff/channel_mask.h"

#include "base/little_endian.h"

#include <cstring>

#include <unistd.h>

namespace wavfx {

namespace {

// Header chunks before the format chunk are few and short in any file met in practice.
constexpr std::size_t kHeaderBytes = 4096;

std::vector<unsigned char> headerOf(int fd) {
    std::vector<unsigned char> header(kHeaderBytes);
    const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
    header.resize(got > 0 ? std::size_t(got) : 0);
    return header;
}

} // namespace

std::uint32_t defaultChannelMask(int channels) {
    switch (channels) {
    case 1:
        return 0x4;
    case 2:
        return 0x3;
    case 4:
        return 0x33;
    case 6:
        return 0x3F;
    case 8:
        return 0xFF;
    default:
        return 0;
    }
}

std::optional<std::size_t> channelMaskOffset(const std::vector<unsigned char>& header) {
    if (header.size() < 12 || !startsAWaveFile(header.data()))
        return std::nullopt;
    // Chunks are padded to an even size.
    for (std::size_t at = 12; at + 8 <= header.size();) {
        const std::uint32_t size = little32(header.data() + at + 4);
        if (std::memcmp(header.data() + at, "fmt ", 4) == 0) {
            const std::size_t body = at + 8;
            // WAVE_FORMAT_EXTENSIBLE, with its 22 bytes of extension.
            if (size < 40 || body + 24 > header.size() ||
                (header[body] | header[body + 1] << 8) != 0xFFFE)
                return std::nullopt;
            return body + 20;
        }
        if (std::memcmp(header.data() + at, "data", 4) == 0)
            return std::nullopt;
        at += 8 + std::size_t(size) + (size & 1);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> readChannelMask(int fd) {
    const std::vector<unsigned char> header = headerOf(fd);
    const std::optional<std::size_t> at = channelMaskOffset(header);
    if (!at)
        return std::nullopt;
    return little32(header.data() + *at);
}

bool writeChannelMask(int fd, std::uint32_t mask) {
    const std::optional<std::size_t> at = channelMaskOffset(headerOf(fd));
    if (!at)
        return false;
    unsigned char bytes[4];
    putLittle(bytes, mask, 4);
    return ::pwrite(fd, bytes, 4, off_t(*at)) == 4;
}

} // namespace wavfx
