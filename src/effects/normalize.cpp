// Normalize: y[i] = x[i] * 10^((target - peakdB(x)) / 20), so the largest magnitude
// becomes 10^(target / 20). A silent sound has no finite gain and is left unchanged.
// To a loudness (the command line's --lufs): y[i] = x[i] * 10^(g / 20), g the one gain of
// loudnessGain; a sound with no loudness is left unchanged.
#include "effects/effects.h"
#include "effects/level_runs.h"
#include "effects/loudness_gain.h"

#include <cmath>

namespace {

std::optional<double> gainFor(double peakDb, double targetDb) {
    if (std::isinf(peakDb) && peakDb < 0.0)
        return std::nullopt;
    return std::pow(10.0, (targetDb - peakDb) / 20.0);
}

std::optional<double> loudnessGainFor(const Loudness& loudness, const EffectSettings& s) {
    const std::optional<LoudnessGain> gain =
        loudnessGain(s.album ? *s.album : programmeLevel(loudness),
                     *s.normalizeLufs, s.truePeakCeiling);
    if (!gain)
        return std::nullopt;
    return std::pow(10.0, gain->db / 20.0);
}

} // namespace

const EffectHandler normalizeEffect(
    "normalize", "scale the samples so that the peak level is D dB, or the loudness L LUFS",
    {{"--db", "D", "target peak in dB", -48, 0, &field<&EffectSettings::normalizeDb>},
     {"--lufs", "L", "target integrated loudness in LUFS, instead of a peak", -70, 0,
      &field<&EffectSettings::normalizeLufs>},
     {"--true-peak", "T", "with --lufs: the gain keeps the true peak at most T dBTP", -70, 0,
      &field<&EffectSettings::truePeakCeiling>}},
    Reading::EachSample, Measure::Levels,
    [](auto n, auto, auto& s, auto* measured) {
        if (s.normalizeLufs)
            return scaleRun(n, loudnessGainFor(*measured->loudness, s));
        return scaleRun(n, gainFor(measured->peakdB(), s.normalizeDb));
    },
    samePlace, false, nullptr,
    [](const EffectSettings& s) { return s.normalizeLufs ? Measure::Loudness : Measure::Levels; });

Samples normalize(const Samples& in, double targetDb) {
    return applyEffect(normalizeEffect, with(&EffectSettings::normalizeDb, targetDb), in);
}
