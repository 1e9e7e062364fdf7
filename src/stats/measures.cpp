/*
 * Each get function makes a full pass over the samples and keeps one figure of it.
 */
#include "stats/measures.h"

#include "stats/stats_summary.h"

#include <cmath>

// A value of 0.5 against 1.0 gives about -6.02, and 0 gives minus infinity.
double calc_dB(double value, double reference) { return 20.0 * std::log10(value / reference); }

double getDCoffset(const Samples& samples) { return summarize(samples).dcOffset(); }
double getMinSample(const Samples& samples) { return summarize(samples).lowest; }
double getMaxSample(const Samples& samples) { return summarize(samples).highest; }
double getPeakdB(const Samples& samples) { return summarize(samples).peakdB(); }
double getRMSamplitude(const Samples& samples) { return summarize(samples).rms(); }
