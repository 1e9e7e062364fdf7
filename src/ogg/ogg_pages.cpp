#include "ogg/ogg_pages.h"

#include "base/file_io.h"
#include "base/little_endian.h"

#include <cstring>

namespace wavfx {

std::uint32_t oggChecksum(const unsigned char* page, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= std::uint32_t(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

bool oggPageChecks(const unsigned char* page, std::size_t length) {
    return length >= 26 && oggChecksum(page, length) == little32(page + 22);
}

std::uint32_t OggPage::serial() const {
    return little32(reinterpret_cast<const unsigned char*>(bytes.data()) + 14);
}

std::uint32_t OggPage::sequence() const {
    return little32(reinterpret_cast<const unsigned char*>(bytes.data()) + 18);
}

bool readOggPage(int fd, std::uint64_t at, std::uint64_t fileSize, OggPage& page) {
    unsigned char header[OggPage::kHeader];
    if (at + sizeof header > fileSize || !readFullyAt(fd, header, sizeof header, off_t(at)) ||
        std::memcmp(header, "OggS", 4) != 0)
        return false;
    unsigned char lacing[255];
    const std::size_t segments = header[26];
    if (!readFullyAt(fd, lacing, segments, off_t(at + sizeof header)))
        return false;
    std::size_t body = 0;
    for (std::size_t s = 0; s < segments; ++s)
        body += lacing[s];
    if (at + sizeof header + segments + body > fileSize)
        return false;
    page.bytes.resize(sizeof header + segments + body);
    return readFullyAt(fd, page.bytes.data(), page.bytes.size(), off_t(at));
}

} // namespace wavfx
