#include "stats/stats_summary.h"

#include "stats/measures.h"

#include <cmath>

void StatsSummary::add(const double* x, std::size_t count) {
    // Locals keep the running values in registers across the loop.
    double s = sum, q = sumSquares, lo = lowest, hi = highest;
    std::int64_t nHi = atHighest, nLo = atLowest, nAbove = above, nBelow = below;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = x[i];
        s += v;
        q += v * v;
        if (v > hi) {
            hi = v;
            nHi = 1;
        } else if (v >= hi) {
            ++nHi;
        }
        if (v < lo) {
            lo = v;
            nLo = 1;
        } else if (v <= lo) {
            ++nLo;
        }
        nAbove += v > 1.0;
        nBelow += v < -1.0;
    }
    sum = s;
    sumSquares = q;
    lowest = lo;
    highest = hi;
    atHighest = nHi;
    atLowest = nLo;
    above = nAbove;
    below = nBelow;
    samples += count;
}

double StatsSummary::seconds() const { return double(samples) * (1.0 / kSampleRate); }
double StatsSummary::dcOffset() const { return sum / double(samples); }
double StatsSummary::peakdB() const { return peakdBFromLevels(highest, lowest); }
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
