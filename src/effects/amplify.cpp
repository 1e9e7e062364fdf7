// Amplify: y[i] = x[i] * 10^(calc_dB(target, max(x)) / 20), which matches the largest
// positive sample to the target by way of decibels. A sound with no sample above 0.0
// has no finite gain and is left unchanged.
#include "effects/effects.h"
#include "effects/map_samples.h"

#include "stats/measures.h"

#include <cmath>

namespace {

template <class In> Samples amplifyOf(In&& in, double target) {
    const double largest = getMaxSample(in);
    if (largest == 0.0)
        return Samples(std::forward<In>(in));
    const double level = calc_dB(target, largest);
    const double gain = std::pow(10.0, level / 20.0);
    return mapSamples(std::forward<In>(in), [gain](double x) { return x * gain; });
}

} // namespace

Samples amplify(const Samples& in, double target) { return amplifyOf(in, target); }
Samples amplify(Samples&& in, double target) { return amplifyOf(std::move(in), target); }
