#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321), for the signature a FLAC stream carries of its samples.
namespace wavfx {

class Md5 {
  public:
    void add(const void* data, std::size_t size);
    // The digest of all that was added; the object is spent.
    std::array<std::uint8_t, 16> digest();

  private:
    void block(const std::uint8_t* p);

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t bytes_ = 0;
    std::uint8_t pending_[64];
    std::size_t held_ = 0;
};

} // namespace wavfx
