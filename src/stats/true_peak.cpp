#include "stats/true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned kTaps = 49;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAlmostZero = 0.000001; // coefficients below are left out
constexpr std::size_t kStretch = 64;     // outputs a bound is taken for at once

using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

// The highest magnitude of one phase's outputs over `n` samples at `x`, each output the
// sum of its taps in their order, rounded to a float. Eight outputs are summed side by
// side, in vectors of four.
__attribute__((always_inline)) inline double summedPeak(const float* x, std::size_t n,
                                                        const std::size_t* lags,
                                                        const double* coefficients,
                                                        std::size_t taps) {
    double peak = 0.0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Doubles4 low = {}, high = {};
        for (std::size_t t = 0; t < taps; ++t) {
            Floats4 a, b;
            std::memcpy(&a, x + i - lags[t], sizeof a);
            std::memcpy(&b, x + i - lags[t] + 4, sizeof b);
            const double c = coefficients[t];
            const Doubles4 cs = {c, c, c, c};
            low += __builtin_convertvector(a, Doubles4) * cs;
            high += __builtin_convertvector(b, Doubles4) * cs;
        }
        const Floats4 rounded[2] = {__builtin_convertvector(low, Floats4),
                                    __builtin_convertvector(high, Floats4)};
        for (const Floats4& r : rounded)
            for (int k = 0; k < 4; ++k)
                peak = std::max(peak, std::fabs(double(r[k])));
    }
    for (; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t t = 0; t < taps; ++t)
            sum += double(*(x + i - lags[t])) * coefficients[t]; // the lag before the sample
        peak = std::max(peak, std::fabs(double(float(sum))));
    }
    return peak;
}

// The same where the processor has AVX2: a vector to an instruction, the same products
// and additions, each rounded alone (no fused multiply-add). Chosen when first called,
// not by the loader, which a sanitizer's runtime would not yet have set up.
__attribute__((target("avx2"))) double summedPeakAvx2(const float* x, std::size_t n,
                                                      const std::size_t* lags,
                                                      const double* coefficients,
                                                      std::size_t taps) {
    return summedPeak(x, n, lags, coefficients, taps);
}

double phasePeak(const float* x, std::size_t n, const std::size_t* lags, const double* coefficients,
                 std::size_t taps) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? summedPeakAvx2(x, n, lags, coefficients, taps)
                : summedPeak(x, n, lags, coefficients, taps);
}

} // namespace

TruePeakFilter::TruePeakFilter(unsigned long rate) {
    const unsigned factor = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
    if (factor == 1)
        return; // no interpolation: the samples' own peak
    phases_.resize(factor);
    for (unsigned j = 0; j < kTaps; ++j) {
        const double m = double(j) - double(kTaps - 1) / 2.0;
        double c = 1.0;
        if (std::fabs(m) > kAlmostZero)
            c = std::sin(m * kPi / factor) / (m * kPi / factor);
        c *= 0.5 * (1 - std::cos(2 * kPi * j / (kTaps - 1)));
        if (std::fabs(c) > kAlmostZero) {
            phases_[j % factor].lags.push_back(j / factor);
            phases_[j % factor].coefficients.push_back(c);
            history_ = std::max<std::size_t>(history_, j / factor);
        }
    }
    for (const Phase& phase : phases_) {
        double sum = 0.0;
        for (const double c : phase.coefficients)
            sum += std::fabs(c);
        reach_ = std::max(reach_, sum * (1 + 1e-6));
    }
}

double TruePeakFilter::peakOf(const float* floats, std::size_t count, double samplePeak) const {
    double peak = samplePeak;
    if (phases_.empty())
        return peak;
    // No output of a stretch passes the samples it is made of, times the largest sum of
    // the magnitudes of a phase's coefficients (a little more, for the rounding of sums
    // and of floats): a stretch whose outputs cannot pass the peak found is not summed.
    for (std::size_t from = 0; from < count; from += kStretch) {
        const std::size_t n = std::min(kStretch, count - from);
        float reached = 0.0f;
        for (std::size_t i = from; i < from + history_ + n; ++i)
            reached = std::max(reached, std::fabs(floats[i]));
        if (double(reached) * reach_ <= peak)
            continue;
        const float* x = floats + history_ + from;
        for (const Phase& phase : phases_)
            peak = std::max(peak, phasePeak(x, n, phase.lags.data(), phase.coefficients.data(),
                                            phase.lags.size()));
    }
    return peak;
}
