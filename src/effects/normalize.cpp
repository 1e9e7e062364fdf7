// Normalize: y[i] = x[i] * 10^((target - peakdB(x)) / 20), so the largest magnitude
// becomes 10^(target / 20). A silent sound has no finite gain and is left unchanged.
#include "effects/effects.h"

#include "stats/measures.h"

#include <cmath>

Samples normalize(const Samples& in, double targetDb) {
    const double peak = getPeakdB(in);
    if (std::isinf(peak) && peak < 0.0)
        return in;
    const double gain = std::pow(10.0, (targetDb - peak) / 20.0);
    Samples out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] * gain;
    return out;
}
