#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The pages of an Ogg stream: a 27-byte header (its checksum at bytes 22..25), a table of
// segment sizes, and the segments.
namespace wavfx {

// The checksum of a page of `length` bytes, as Ogg reckons it (CRC-32, polynomial
// 0x04C11DB7, not reflected), its own field taken as zero.
std::uint32_t oggChecksum(const unsigned char* page, std::size_t length);

// Whether a page holds the checksum of its bytes.
bool oggPageChecks(const unsigned char* page, std::size_t length);

// A whole page, as it stands in the file.
struct OggPage {
    static constexpr std::size_t kHeader = 27;
    std::string bytes;
    std::size_t segments() const { return static_cast<unsigned char>(bytes[26]); }
    // The size of segment `s`; a packet ends with a segment shorter than 255 bytes.
    unsigned lacing(std::size_t s) const { return static_cast<unsigned char>(bytes[27 + s]); }
    std::size_t bodyStart() const { return kHeader + segments(); }
    std::uint32_t serial() const;
    std::uint32_t sequence() const;
};

// Reads the page at `at` of the file open on `fd`, of `fileSize` bytes; false at its
// end, where no page starts there, or where the page is cut short.
bool readOggPage(int fd, std::uint64_t at, std::uint64_t fileSize, OggPage& page);

} // namespace wavfx
