// Normalize: y[i] = x[i] * 10^((target - peakdB(x)) / 20), so the largest magnitude
// becomes 10^(target / 20). A silent sound has no finite gain and is left unchanged.
#include "effects/effects.h"
#include "effects/map_samples.h"

#include "stats/measures.h"

#include <cmath>

namespace {

template <class In> Samples normalizeOf(In&& in, double targetDb) {
    const double peak = getPeakdB(in);
    if (std::isinf(peak) && peak < 0.0)
        return Samples(std::forward<In>(in));
    const double gain = std::pow(10.0, (targetDb - peak) / 20.0);
    return mapSamples(std::forward<In>(in), [gain](double x) { return x * gain; });
}

} // namespace

Samples normalize(const Samples& in, double targetDb) { return normalizeOf(in, targetDb); }
Samples normalize(Samples&& in, double targetDb) { return normalizeOf(std::move(in), targetDb); }
