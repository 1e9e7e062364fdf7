#include "flac/md5.h"

#include <cstring>

namespace wavfx {

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

std::uint32_t rotate(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of a round: `f` is the round's function of the other three words.
void step(std::uint32_t& a, std::uint32_t b, std::uint32_t f, std::uint32_t m, std::uint32_t k,
          int s) {
    a = b + rotate(a + f + m + k, s);
}

} // namespace

// The four rounds written out, as RFC 1321 gives them: no branch in the loop.

void Md5::block(const std::uint8_t* p) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(p[4 * i]) | std::uint32_t(p[4 * i + 1]) << 8 |
               std::uint32_t(p[4 * i + 2]) << 16 | std::uint32_t(p[4 * i + 3]) << 24;
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 16; i += 4) {
        step(a, b, d ^ (b & (c ^ d)), m[i], kSine[i], 7);
        step(d, a, c ^ (a & (b ^ c)), m[i + 1], kSine[i + 1], 12);
        step(c, d, b ^ (d & (a ^ b)), m[i + 2], kSine[i + 2], 17);
        step(b, c, a ^ (c & (d ^ a)), m[i + 3], kSine[i + 3], 22);
    }
    for (int i = 16; i < 32; i += 4) {
        step(a, b, c ^ (d & (b ^ c)), m[(5 * i + 1) % 16], kSine[i], 5);
        step(d, a, b ^ (c & (a ^ b)), m[(5 * i + 6) % 16], kSine[i + 1], 9);
        step(c, d, a ^ (b & (d ^ a)), m[(5 * i + 11) % 16], kSine[i + 2], 14);
        step(b, c, d ^ (a & (c ^ d)), m[(5 * i + 16) % 16], kSine[i + 3], 20);
    }
    for (int i = 32; i < 48; i += 4) {
        step(a, b, b ^ c ^ d, m[(3 * i + 5) % 16], kSine[i], 4);
        step(d, a, a ^ b ^ c, m[(3 * i + 8) % 16], kSine[i + 1], 11);
        step(c, d, d ^ a ^ b, m[(3 * i + 11) % 16], kSine[i + 2], 16);
        step(b, c, c ^ d ^ a, m[(3 * i + 14) % 16], kSine[i + 3], 23);
    }
    for (int i = 48; i < 64; i += 4) {
        step(a, b, c ^ (b | ~d), m[(7 * i) % 16], kSine[i], 6);
        step(d, a, b ^ (a | ~c), m[(7 * i + 7) % 16], kSine[i + 1], 10);
        step(c, d, a ^ (d | ~b), m[(7 * i + 14) % 16], kSine[i + 2], 15);
        step(b, c, d ^ (c | ~a), m[(7 * i + 21) % 16], kSine[i + 3], 21);
    }
    state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d;
}

void Md5::add(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_ += size;
    if (held_ > 0) {
        const std::size_t take = std::min(size, 64 - held_);
        std::memcpy(pending_ + held_, p, take);
        held_ += take, p += take, size -= take;
        if (held_ < 64)
            return;
        block(pending_);
        held_ = 0;
    }
    for (; size >= 64; p += 64, size -= 64)
        block(p);
    std::memcpy(pending_, p, size);
    held_ = size;
}

std::array<std::uint8_t, 16> Md5::digest() {
    const std::uint64_t bits = bytes_ * 8;
    const std::uint8_t one = 0x80, zero = 0;
    add(&one, 1);
    while (held_ != 56)
        add(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = std::uint8_t(bits >> (8 * i));
    add(length, 8);
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 16; ++i)
        out[std::size_t(i)] = std::uint8_t(state_[i / 4] >> (8 * (i % 4)));
    return out;
}

} // namespace wavfx
