#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// The little-endian fields of RIFF chunks, and of FLAC's and Ogg's comment structures;
// and the big-endian ones of AIFF chunks and ID3 frames.
namespace wavfx {

inline std::uint32_t big32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

inline std::uint32_t little32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

inline std::uint64_t little64(const unsigned char* p) {
    return std::uint64_t(little32(p)) | std::uint64_t(little32(p + 4)) << 32;
}

// The low `bytes` bytes of `value`, in little-endian order.
inline void putLittle(unsigned char* to, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8)
        to[i] = static_cast<unsigned char>(value);
}

inline void appendLittle32(std::string& out, std::uint64_t value) {
    unsigned char bytes[4];
    putLittle(bytes, value, 4);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

// Whether the first 12 bytes of a file are those of a WAV (or RF64) file.
inline bool startsAWaveFile(const unsigned char* head) {
    return (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
           std::memcmp(head + 8, "WAVE", 4) == 0;
}

} // namespace wavfx
