#include "stats/measures.h"

#include <cmath>

double calc_dB(double value, double reference) { return 20.0 * std::log10(value / reference); }

double getDCoffset(const Samples& samples) {
    double sum = 0.0;
    for (double x : samples)
        sum += x;
    return sum / double(samples.size());
}

double getMinSample(const Samples& samples) {
    double lowest = 0.0;
    for (double x : samples)
        if (x < lowest)
            lowest = x;
    return lowest;
}

double getMaxSample(const Samples& samples) {
    double highest = 0.0;
    for (double x : samples)
        if (x > highest)
            highest = x;
    return highest;
}

double peakdBFromLevels(double highest, double lowest) {
    const double a = std::sqrt(highest * highest);
    const double b = std::sqrt(lowest * lowest);
    return 20.0 * std::log10(b > a ? b : a);
}

// Both levels in one pass: each follows its own rule in sample order, so they are
// those of getMaxSample and getMinSample.
double getPeakdB(const Samples& samples) {
    double highest = 0.0, lowest = 0.0;
    for (double x : samples) {
        if (x > highest)
            highest = x;
        if (x < lowest)
            lowest = x;
    }
    return peakdBFromLevels(highest, lowest);
}

double getRMSamplitude(const Samples& samples) {
    double sumSquares = 0.0;
    for (double x : samples)
        sumSquares += x * x;
    return std::sqrt(sumSquares / double(samples.size()));
}
