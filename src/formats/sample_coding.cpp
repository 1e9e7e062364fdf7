#include "formats/sample_coding.h"

#include <sndfile.h>

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace wavfx {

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

bool plainEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

std::uint64_t quantize(const double* x, std::size_t count, int bits, std::int32_t* out) {
    const double scale = std::ldexp(1.0, bits - 1);
    const double lowest = -scale, highest = scale - 1.0;
    // Adding and taking away 1.5 * 2^52 rounds a double of magnitude below 2^51 to the
    // nearest integer, ties to even: nearbyint's result, without its call.
    constexpr double kRound = 0x1.8p52;
    const int shift = 32 - bits;
    std::uint64_t clipped = 0;
    // Rounded, then clipped: a value beyond the range stays beyond it, however far (its
    // rounding aside), and not a number stays one, to become 0.
    std::size_t i = 0;
#ifdef __SSE2__
    // Two at a time, in the same steps: SSE2's max and min give their second operand
    // where the first is not a number, which the count and the mask then catch.
    const __m128d scaleV = _mm_set1_pd(scale), roundV = _mm_set1_pd(kRound);
    const __m128d lowV = _mm_set1_pd(lowest), highV = _mm_set1_pd(highest);
    const __m128i shiftV = _mm_cvtsi32_si128(shift);
    __m128i clippedV = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        const __m128d r =
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(x + i), scaleV), roundV), roundV);
        const __m128d c = _mm_min_pd(_mm_max_pd(r, lowV), highV);
        clippedV = _mm_sub_epi64(clippedV, _mm_castpd_si128(_mm_cmpneq_pd(r, c)));
        const __m128d q = _mm_andnot_pd(_mm_cmpunord_pd(r, r), c);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_sll_epi32(_mm_cvttpd_epi32(q), shiftV));
    }
    std::int64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), clippedV);
    clipped = std::uint64_t(counts[0] + counts[1]);
#endif
    for (; i < count; ++i) {
        const double r = (x[i] * scale + kRound) - kRound;
        const double c = r < lowest ? lowest : (r > highest ? highest : r);
        clipped += r != c; // also where r is not a number
        const double q = c == c ? c : 0.0;
        out[i] = std::int32_t(std::uint32_t(std::int32_t(q)) << shift);
    }
    return clipped;
}

} // namespace wavfx
