#include "wav/sample_coding.h"

#include <sndfile.h>

#include <cmath>

namespace wav {

SampleCoding sampleCodingOf(int format) {
    using Kind = SampleCoding::Kind;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return {Kind::Integer, 8};
    case SF_FORMAT_PCM_24:
        return {Kind::Integer, 24};
    case SF_FORMAT_PCM_32:
        return {Kind::Integer, 32};
    case SF_FORMAT_DOUBLE:
        return {Kind::Double, 64};
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return {Kind::Float, 32};
    default: // 16-bit PCM, and what libsndfile encodes from 16-bit integers (µ-law, A-law)
        return {Kind::Integer, 16};
    }
}

std::uint64_t quantize(const double* x, std::size_t count, int bits, std::int32_t* out) {
    const double scale = std::ldexp(1.0, bits - 1);
    const double lowest = -scale, highest = scale - 1.0;
    const int shift = 32 - bits;
    std::uint64_t clipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double q = std::nearbyint(x[i] * scale);
        if (q > highest) {
            q = highest;
            ++clipped;
        } else if (q < lowest) {
            q = lowest;
            ++clipped;
        } else if (q != q) {
            q = 0.0;
            ++clipped;
        }
        out[i] = std::int32_t(std::uint32_t(std::int32_t(q)) << shift);
    }
    return clipped;
}

} // namespace wav
