#pragma once

#include "base/samples.h"

#include <cstddef>
#include <cstdint>

// Everything the statistics report shows, gathered in one pass over the samples. The
// sums run in sample order, exactly as their measures add; the levels and counts follow
// the measures' rules, which do not depend on the order. So the figures are bit for bit
// those of the single measures.
struct StatsSummary {
    std::uint64_t samples = 0;
    double sum = 0.0;
    double sumSquares = 0.0;
    double lowest = 0.0;        // as getMinSample
    double highest = 0.0;       // as getMaxSample
    std::int64_t atHighest = 0; // samples x >= highest (reset when highest rises)
    std::int64_t atLowest = 0;  // samples x <= lowest (reset when lowest falls)
    std::int64_t above = 0;     // samples > 1.0
    std::int64_t below = 0;     // samples < -1.0

    // Adds samples that follow those already added.
    void add(const double* x, std::size_t count);
    void add(const Samples& x) { add(x.data(), x.size()); }
    // Takes the levels alone (highest and lowest, as add() finds them) of samples that
    // follow, of the finite ones alone with `finiteOnly`; the other figures stay as they
    // are. For a caller that needs no more, several times faster than add().
    void addLevels(const double* x, std::size_t count, bool finiteOnly);
    // Takes the sum and the count alone, which make the mean (dcOffset), as add() does,
    // of `count` samples `stride` apart that follow, of the finite ones alone with
    // `finiteOnly`.
    void addToMean(const double* x, std::size_t count, std::size_t stride, bool finiteOnly);

    double seconds() const;
    double dcOffset() const;
    double peakdB() const;
    double rms() const;
    // Samples that reach the highest or the lowest level (every zero, when no sample
    // is positive or none negative).
    std::int64_t peakCount() const;
    std::int64_t clipped() const { return above + below; }

  private:
    void addBlock(const double* x, std::size_t count);
};

StatsSummary summarize(const Samples& samples);
