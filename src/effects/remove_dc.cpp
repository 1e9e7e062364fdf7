// Remove DC: y[i] = x[i] - mean(x), the mean summed in sample order.
#include "effects/effects.h"
#include "effects/level_runs.h"

const EffectHandler& removeDcEffect() {
    static const EffectHandler handler{
        "remove-dc", "subtract the mean of the samples (the DC offset)", {}, Reading::Forwards,
        true, [](std::uint64_t n, const EffectSettings&, const StatsSummary* measured) {
            return offsetRun(n, measured->dcOffset());
        }};
    return handler;
}

Samples removeDc(const Samples& in) { return applyEffect(removeDcEffect(), {}, in); }
