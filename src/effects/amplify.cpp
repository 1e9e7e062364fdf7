// Amplify: y[i] = x[i] * 10^(calc_dB(target, max(x)) / 20), which matches the largest
// positive sample to the target by way of decibels. A sound with no sample above 0.0
// has no finite gain and is left unchanged.
#include "effects/effects.h"

#include "stats/measures.h"

#include <cmath>

std::optional<double> amplifyGain(double largest, double target) {
    if (largest == 0.0)
        return std::nullopt;
    const double level = calc_dB(target, largest);
    return std::pow(10.0, level / 20.0);
}

Samples amplify(const Samples& in, double target) {
    const std::optional<double> gain = amplifyGain(getMaxSample(in), target);
    if (!gain)
        return in;
    Samples out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] * *gain;
    return out;
}
