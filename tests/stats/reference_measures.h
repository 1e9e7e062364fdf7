#pragma once

#include "base/samples.h"

#include <cmath>

// The measures written literally, one pass each in sample order: the reference that the
// one-pass statistics summary must match bit for bit.
namespace reference {

inline double dcOffset(const Samples& x) {
    double sum = 0.0;
    for (double v : x)
        sum += v;
    return sum / double(x.size());
}

inline double minSample(const Samples& x) {
    double lowest = 0.0;
    for (double v : x)
        if (v < lowest)
            lowest = v;
    return lowest;
}

inline double maxSample(const Samples& x) {
    double highest = 0.0;
    for (double v : x)
        if (v > highest)
            highest = v;
    return highest;
}

inline double peakdB(const Samples& x) {
    const double a = std::sqrt(maxSample(x) * maxSample(x));
    const double b = std::sqrt(minSample(x) * minSample(x));
    return 20.0 * std::log10(b > a ? b : a);
}

inline double rmsAmplitude(const Samples& x) {
    double sumSquares = 0.0;
    for (double v : x)
        sumSquares += v * v;
    return std::sqrt(sumSquares / double(x.size()));
}

} // namespace reference
