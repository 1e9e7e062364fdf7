#include "stats/measures.h"

#include "stats/stats_summary.h"

#include <cmath>

double calc_dB(double value, double reference) { return 20.0 * std::log10(value / reference); }

double getDCoffset(const Samples& samples) { return summarize(samples).dcOffset(); }
double getMinSample(const Samples& samples) { return summarize(samples).lowest; }
double getMaxSample(const Samples& samples) { return summarize(samples).highest; }
double getPeakdB(const Samples& samples) { return summarize(samples).peakdB(); }
double getRMSamplitude(const Samples& samples) { return summarize(samples).rms(); }

// The magnitudes are taken as sqrt(x * x), not fabs: for values that small or large the
// square under- or overflows and the level becomes 0 or infinite, as the report shows.
double peakdBFromLevels(double highest, double lowest) {
    const double a = std::sqrt(highest * highest);
    const double b = std::sqrt(lowest * lowest);
    return 20.0 * std::log10(b > a ? b : a);
}
