#pragma once

#include "stats/loudness.h"

#include <optional>
#include <vector>

// The one gain of a loudness normalization: the one that brings a sound's integrated
// loudness to a target, as its blocks measure once gained (a gain moves blocks across the
// gates), lowered where the true peak would pass a ceiling. Never a limiter, never more
// than one gain.
struct LoudnessGain {
    double db;           // the gain, in dB
    bool ceilingDecided; // lowered to keep the true peak at the ceiling
    double reachedLufs;  // the integrated loudness of the level's blocks gained
    double truePeakDbtp; // and its true peak gained
};

// The integrated loudness of a sound's 400 ms block energies once its samples are gained
// by `db`.
double gainedLoudness(const std::vector<double>& blocks, double db);

// None for a sound with no integrated loudness (silence, or shorter than 400 ms).
std::optional<LoudnessGain> loudnessGain(const ProgrammeLevel& level, double targetLufs,
                                         std::optional<double> ceilingDbtp);
