#pragma once

#include "base/samples.h"

// Level measures over a sound, each taken from the one-pass statistics summary. Sums
// run from the first sample to the last with one running value, so results agree bit
// for bit wherever they are computed. The lowest and highest levels start from 0.0,
// and nothing guards an empty sound: its mean and RMS are NaN and its peak is minus
// infinity.
//
// The reports and the effects read a summary once (statsLines, the handlers' measure);
// the get* functions, one measure a call, are the library's word for one figure of a
// sound, which the tests and any other caller use.

// 20 * log10(value / reference): an amplitude ratio in dB.
double calc_dB(double value, double reference);
// Mean of the samples (the DC offset).
double getDCoffset(const Samples& samples);
// The smaller of 0.0 and the lowest sample.
double getMinSample(const Samples& samples);
// The larger of 0.0 and the highest sample.
double getMaxSample(const Samples& samples);
// The largest magnitude in dB relative to 1.0.
double getPeakdB(const Samples& samples);
// Root mean square of the samples.
double getRMSamplitude(const Samples& samples);
