#include "stats/stats_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Samples are taken a block at a time, so that each block is read from memory once and
// its other passes run in cache.
constexpr std::size_t kBlock = 2048;

} // namespace

void StatsSummary::add(const double* x, std::size_t count) {
    for (std::size_t from = 0; from < count; from += kBlock)
        addBlock(x + from, std::min(kBlock, count - from));
    samples += count;
}

namespace {

// The sums of a block, in sample order, and its own highest and lowest sample under
// "x > level ? x : level" from minus and plus infinity, which NaN never wins. Those do
// not depend on the order, so two lanes search at once (SSE2's max and min follow
// exactly this rule: the second operand wins ties and NaN), in the time the sums wait
// on their additions.
struct BlockFigures {
    double sum, sumSquares;
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    std::int64_t above = 0, below = 0;
};

BlockFigures sumsAndExtremes(const double* x, std::size_t count, double sum, double sumSquares) {
    BlockFigures f{sum, sumSquares};
    std::size_t i = 0;
#ifdef __SSE2__
    __m128d hiv = _mm_set1_pd(f.highest), lov = _mm_set1_pd(f.lowest);
    const __m128d one = _mm_set1_pd(1.0), minusOne = _mm_set1_pd(-1.0);
    __m128i aboveV = _mm_setzero_si128(), belowV = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        f.sum += x[i];
        f.sumSquares += x[i] * x[i];
        f.sum += x[i + 1];
        f.sumSquares += x[i + 1] * x[i + 1];
        const __m128d v = _mm_loadu_pd(x + i);
        hiv = _mm_max_pd(v, hiv);
        lov = _mm_min_pd(v, lov);
        aboveV = _mm_sub_epi64(aboveV, _mm_castpd_si128(_mm_cmpgt_pd(v, one)));
        belowV = _mm_sub_epi64(belowV, _mm_castpd_si128(_mm_cmplt_pd(v, minusOne)));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, hiv);
    f.highest = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    _mm_storeu_pd(lanes, lov);
    f.lowest = lanes[0] < lanes[1] ? lanes[0] : lanes[1];
    std::int64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), aboveV);
    f.above = counts[0] + counts[1];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), belowV);
    f.below = counts[0] + counts[1];
#endif
    for (; i < count; ++i) {
        f.sum += x[i];
        f.sumSquares += x[i] * x[i];
        f.highest = x[i] > f.highest ? x[i] : f.highest;
        f.lowest = x[i] < f.lowest ? x[i] : f.lowest;
        f.above += x[i] > 1.0;
        f.below += x[i] < -1.0;
    }
    return f;
}

// Samples of a block at or beyond the levels: x >= hi and x <= lo (a -0.0 reaches a
// level of 0.0; NaN reaches none).
std::pair<std::int64_t, std::int64_t> atLevels(const double* x, std::size_t count, double hi,
                                               double lo) {
    std::size_t i = 0;
    std::int64_t nHi = 0, nLo = 0;
#ifdef __SSE2__
    const __m128d hiv = _mm_set1_pd(hi), lov = _mm_set1_pd(lo);
    __m128i hiCount = _mm_setzero_si128(), loCount = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        const __m128d v = _mm_loadu_pd(x + i);
        hiCount = _mm_sub_epi64(hiCount, _mm_castpd_si128(_mm_cmpge_pd(v, hiv)));
        loCount = _mm_sub_epi64(loCount, _mm_castpd_si128(_mm_cmple_pd(v, lov)));
    }
    std::int64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), hiCount);
    nHi = counts[0] + counts[1];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), loCount);
    nLo = counts[0] + counts[1];
#endif
    for (; i < count; ++i) {
        nHi += x[i] >= hi;
        nLo += x[i] <= lo;
    }
    return {nHi, nLo};
}

} // namespace

// The levels only move where a sample passes them ("x > level", as the measures
// search). The counts of samples at a level are taken against the level reached after
// the block, and start again whenever it moves; a block whose own extreme stays short
// of the level holds no sample at it and needs no count.
void StatsSummary::addBlock(const double* x, std::size_t count) {
    const BlockFigures f = sumsAndExtremes(x, count, sum, sumSquares);
    sum = f.sum;
    sumSquares = f.sumSquares;
    above += f.above;
    below += f.below;
    const double hi = f.highest > highest ? f.highest : highest;
    const double lo = f.lowest < lowest ? f.lowest : lowest;
    if (f.highest >= hi || f.lowest <= lo) {
        const auto [nHi, nLo] = atLevels(x, count, hi, lo);
        atHighest = hi > highest ? nHi : atHighest + nHi;
        atLowest = lo < lowest ? nLo : atLowest + nLo;
    }
    highest = hi;
    lowest = lo;
}

void StatsSummary::addLevels(const double* x, std::size_t count, bool finiteOnly) {
    double hi = -std::numeric_limits<double>::infinity();
    double lo = std::numeric_limits<double>::infinity();
    std::size_t i = 0;
#ifdef __SSE2__
    // As sumsAndExtremes searches; a sample left out becomes a level that never wins.
    const __m128d minusInf = _mm_set1_pd(hi), plusInf = _mm_set1_pd(lo);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    __m128d hiv = minusInf, lov = plusInf;
    for (; i + 2 <= count; i += 2) {
        const __m128d v = _mm_loadu_pd(x + i);
        if (finiteOnly) {
            const __m128d finite = _mm_cmplt_pd(_mm_and_pd(v, magnitude), plusInf);
            hiv =
                _mm_max_pd(_mm_or_pd(_mm_and_pd(finite, v), _mm_andnot_pd(finite, minusInf)), hiv);
            lov = _mm_min_pd(_mm_or_pd(_mm_and_pd(finite, v), _mm_andnot_pd(finite, plusInf)), lov);
        } else {
            hiv = _mm_max_pd(v, hiv);
            lov = _mm_min_pd(v, lov);
        }
    }
    double lanes[2];
    _mm_storeu_pd(lanes, hiv);
    hi = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
    _mm_storeu_pd(lanes, lov);
    lo = lanes[0] < lanes[1] ? lanes[0] : lanes[1];
#endif
    for (; i < count; ++i) {
        if (finiteOnly && !std::isfinite(x[i]))
            continue;
        hi = x[i] > hi ? x[i] : hi;
        lo = x[i] < lo ? x[i] : lo;
    }
    highest = hi > highest ? hi : highest;
    lowest = lo < lowest ? lo : lowest;
}

void StatsSummary::addToMean(const double* x, std::size_t count, std::size_t stride,
                             bool finiteOnly) {
    double s = sum;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < count; ++i, x += stride) {
        if (finiteOnly && !std::isfinite(*x))
            continue;
        s += *x;
        ++n;
    }
    sum = s;
    samples += n;
}

double StatsSummary::seconds() const { return double(samples) * (1.0 / kSampleRate); }
double StatsSummary::dcOffset() const { return sum / double(samples); }
// The magnitudes are taken as sqrt(x * x), not fabs: for values that small or large the
// square under- or overflows and the level becomes 0 or infinite, as the report shows.
double StatsSummary::peakdB() const {
    const double a = std::sqrt(highest * highest);
    const double b = std::sqrt(lowest * lowest);
    return 20.0 * std::log10(b > a ? b : a);
}
double StatsSummary::rms() const { return std::sqrt(sumSquares / double(samples)); }

std::int64_t StatsSummary::peakCount() const {
    // With no positive and no negative sample both levels are 0.0 and every sample
    // counted is a zero, counted once.
    return highest == lowest ? atHighest : atHighest + atLowest;
}

StatsSummary summarize(const Samples& samples) {
    StatsSummary summary;
    summary.add(samples);
    return summary;
}
