#pragma once

#include <cstddef>
#include <cstdint>

// The pages of an Ogg stream: a 27-byte header (its checksum at bytes 22..25), a table of
// segment sizes, and the segments.
namespace wav {

// The checksum of a page of `length` bytes, as Ogg reckons it (CRC-32, polynomial
// 0x04C11DB7, not reflected), its own field taken as zero.
std::uint32_t oggChecksum(const unsigned char* page, std::size_t length);

// Whether a page holds the checksum of its bytes.
bool oggPageChecks(const unsigned char* page, std::size_t length);

} // namespace wav
