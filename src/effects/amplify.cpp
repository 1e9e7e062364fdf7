// Amplify: y[i] = x[i] * 10^(calc_dB(target, max(x)) / 20), which matches the largest
// positive sample to the target by way of decibels. A sound with no sample above 0.0
// has no finite gain and is left unchanged.
#include "effects/effects.h"
#include "effects/level_runs.h"

#include "stats/measures.h"

#include <cmath>

namespace {

std::optional<double> gainFor(double largest, double target) {
    if (largest == 0.0)
        return std::nullopt;
    return std::pow(10.0, calc_dB(target, largest) / 20.0);
}

} // namespace

const EffectHandler amplifyEffect("amplify", "scale the samples so that the largest one is P",
                                  {{"--peak", "P", "target largest sample", 0, 1,
                                    &field<&EffectSettings::amplifyPeak>}},
                                  Reading::EachSample, Measure::Highest,
                                  [](auto n, auto, auto& s, auto* measured) {
                                      return scaleRun(n, gainFor(measured->highest, s.amplifyPeak));
                                  });

Samples amplify(const Samples& in, double target) {
    return applyEffect(amplifyEffect, with(&EffectSettings::amplifyPeak, target), in);
}
