// Normalize: y[i] = x[i] * 10^((target - peakdB(x)) / 20), so the largest magnitude
// becomes 10^(target / 20). A silent sound has no finite gain and is left unchanged.
#include "effects/effects.h"

#include "stats/measures.h"

#include <cmath>

std::optional<double> normalizeGain(double peakDb, double targetDb) {
    if (std::isinf(peakDb) && peakDb < 0.0)
        return std::nullopt;
    return std::pow(10.0, (targetDb - peakDb) / 20.0);
}

Samples normalize(const Samples& in, double targetDb) {
    const std::optional<double> gain = normalizeGain(getPeakdB(in), targetDb);
    if (!gain)
        return in;
    Samples out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] * *gain;
    return out;
}
