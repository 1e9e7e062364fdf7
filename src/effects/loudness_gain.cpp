#include "effects/loudness_gain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far inside a stretch of gains a gain taken at its end is kept, so that the block
// at the gate stays on its side when the gained samples are measured again.
constexpr double kMarginDb = 1e-6;

// The gain, in dB, whose gained blocks gate to `target`. Over a stretch of gains through
// which the same blocks pass the absolute gate, the same pass the relative one (a gain
// moves both sides of it alike), so the loudness there is the gain plus a constant: each
// stretch is solved at once. Of the stretches that reach the target, the one whose gain
// is nearest `plain` (the gain that ignores the gates); where none does (the target
// falls where a block crossing the gate drops the loudness), the end of a stretch that
// comes nearest.
double gainReaching(const std::vector<double>& blocks, double target, double plain) {
    const double absolute = energyOfLufs(-70.0);
    std::vector<double> sorted;
    for (const double e : blocks)
        if (e > 0.0 && std::isfinite(e))
            sorted.push_back(e);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    std::vector<double> above(m + 1, 0.0); // above[k]: the sum of sorted[k..]
    for (std::size_t k = m; k-- > 0;)
        above[k] = above[k + 1] + sorted[k];
    struct Best {
        double db, miss, fromPlain;
    } best{plain, std::numeric_limits<double>::infinity(), 0.0};
    for (std::size_t k = 0; k < m; ++k) {
        if (k > 0 && sorted[k - 1] == sorted[k])
            continue; // no gain lets sorted[k] pass without the one before it
        // Blocks k.. pass the absolute gate for gains from `low` to below `high` (dB).
        const double low = 10 * std::log10(absolute / sorted[k]);
        const double high = k == 0 ? std::numeric_limits<double>::infinity()
                                   : 10 * std::log10(absolute / sorted[k - 1]);
        const double relative = above[k] / double(m - k) * std::pow(10.0, -10.0 / 10);
        const auto j = std::size_t(
            std::lower_bound(sorted.begin() + std::ptrdiff_t(k), sorted.end(), relative) -
            sorted.begin());
        const double loudness = lufsOfEnergy(above[j] / double(m - j)); // at a gain of 0 dB
        const double db = std::clamp(target - loudness, low + kMarginDb,
                                     std::max(low + kMarginDb, high - kMarginDb));
        const Best here{db, std::abs(db + loudness - target), std::abs(db - plain)};
        if (here.miss < best.miss - 1e-9 ||
            (here.miss <= best.miss + 1e-9 && here.fromPlain < best.fromPlain))
            best = here;
    }
    return best.db;
}

} // namespace

double gainedLoudness(const std::vector<double>& blocks, double db) {
    const double amplitude = std::pow(10.0, db / 20.0);
    return gatedLoudness({&blocks}, amplitude * amplitude); // as the gained samples' energies
}

std::optional<LoudnessGain> loudnessGain(const ProgrammeLevel& level, double targetLufs,
                                         std::optional<double> ceilingDbtp) {
    if (!std::isfinite(level.integrated))
        return std::nullopt;
    const std::vector<double> none;
    const std::vector<double>& blocks = level.blocks ? *level.blocks : none;
    const auto gated = [&](double db) { return gainedLoudness(blocks, db); };
    const double truePeakDb = 20.0 * std::log10(level.truePeak);
    LoudnessGain gain{targetLufs - level.integrated, false, 0.0, 0.0};
    // The plain gain holds where the blocks it moves across the gates leave the loudness
    // where it was asked; otherwise the gain is solved on the gained blocks.
    if (!blocks.empty() && std::abs(gated(gain.db) - targetLufs) > 1e-9)
        gain.db = gainReaching(blocks, targetLufs, gain.db);
    if (ceilingDbtp && truePeakDb + gain.db > *ceilingDbtp) {
        gain.db = *ceilingDbtp - truePeakDb;
        gain.ceilingDecided = true;
    }
    gain.reachedLufs = blocks.empty() ? level.integrated + gain.db : gated(gain.db);
    gain.truePeakDbtp = truePeakDb + gain.db;
    return gain;
}
