// Normalize: y[i] = x[i] * 10^((target - peakdB(x)) / 20), so the largest magnitude
// becomes 10^(target / 20). A silent sound has no finite gain and is left unchanged.
#include "effects/effects.h"
#include "effects/level_runs.h"

#include <cmath>

namespace {

std::optional<double> gainFor(double peakDb, double targetDb) {
    if (std::isinf(peakDb) && peakDb < 0.0)
        return std::nullopt;
    return std::pow(10.0, (targetDb - peakDb) / 20.0);
}

} // namespace

const EffectHandler normalizeEffect(
    "normalize", "scale the samples so that the peak level is D dB",
    {{"--db", "D", "target peak in dB", -48, 0, &field<&EffectSettings::normalizeDb>}},
    Reading::EachSample, Measure::Levels, [](auto n, auto, auto& s, auto* measured) {
        return scaleRun(n, gainFor(measured->peakdB(), s.normalizeDb));
    });

Samples normalize(const Samples& in, double targetDb) {
    return applyEffect(normalizeEffect, with(&EffectSettings::normalizeDb, targetDb), in);
}
