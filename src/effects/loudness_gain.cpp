#include "effects/loudness_gain.h"

#include <cmath>

std::optional<LoudnessGain> loudnessGain(const ProgrammeLevel& level, double targetLufs,
                                         std::optional<double> ceilingDbtp) {
    if (!std::isfinite(level.integrated))
        return std::nullopt;
    const double truePeakDb = 20.0 * std::log10(level.truePeak);
    LoudnessGain gain{targetLufs - level.integrated, false, 0.0, 0.0};
    if (ceilingDbtp && truePeakDb + gain.db > *ceilingDbtp) {
        gain.db = *ceilingDbtp - truePeakDb;
        gain.ceilingDecided = true;
    }
    gain.reachedLufs = level.integrated + gain.db;
    gain.truePeakDbtp = truePeakDb + gain.db;
    return gain;
}
