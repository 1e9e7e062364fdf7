#include "stats/true_peak.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kTaps = 49;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAlmostZero = 0.000001; // coefficients below are left out
// Outputs summed side by side: their sums stay in the nearest cache.
constexpr std::size_t kStretch = 2048;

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
            phases_[j % factor].push_back({j / factor, c});
            history_ = std::max<std::size_t>(history_, j / factor);
        }
    }
}

double TruePeakFilter::peakOf(const double* samples, std::size_t count, std::vector<float>& floats,
                              std::vector<double>& sums) const {
    double peak = 0.0;
    const double* own = samples + history_;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(own[i]));
    if (phases_.empty())
        return peak;
    floats.resize(history_ + count);
    for (std::size_t i = 0; i < history_ + count; ++i)
        floats[i] = float(samples[i]);
    sums.resize(std::min(count, kStretch));
    for (std::size_t from = 0; from < count; from += kStretch) {
        const std::size_t n = std::min(kStretch, count - from);
        const float* x = floats.data() + history_ + from;
        double* sum = sums.data();
        for (const std::vector<Tap>& phase : phases_) {
            std::fill(sum, sum + n, 0.0);
            for (const Tap& tap : phase) {
                const float* lagged = x - tap.lag;
                const double c = tap.coefficient;
                for (std::size_t i = 0; i < n; ++i)
                    sum[i] += double(lagged[i]) * c;
            }
            for (std::size_t i = 0; i < n; ++i)
                peak = std::max(peak, std::fabs(double(float(sum[i]))));
        }
    }
    return peak;
}
