#include "effects/loudness_gain.h"

#include <cmath>

std::optional<LoudnessGain> loudnessGain(const Loudness& loudness, double targetLufs,
                                         std::optional<double> ceilingDbtp) {
    if (!std::isfinite(loudness.integrated))
        return std::nullopt;
    const double truePeakDb = 20.0 * std::log10(loudness.truePeak);
    LoudnessGain gain{targetLufs - loudness.integrated, false, 0.0, 0.0};
    if (ceilingDbtp && truePeakDb + gain.db > *ceilingDbtp) {
        gain.db = *ceilingDbtp - truePeakDb;
        gain.ceilingDecided = true;
    }
    gain.reachedLufs = loudness.integrated + gain.db;
    gain.truePeakDbtp = truePeakDb + gain.db;
    return gain;
}
