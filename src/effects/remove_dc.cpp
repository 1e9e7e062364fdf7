// Remove DC: y[i] = x[i] - mean(x), the mean summed in sample order.
#include "effects/effects.h"
#include "effects/level_runs.h"

const EffectHandler removeDcEffect("remove-dc", "subtract the mean of the samples (the DC offset)",
                                   {}, Reading::Forwards, Measure::Mean,
                                   [](auto n, auto, auto&, auto* measured) {
                                       return offsetRun(n, measured->dcOffset());
                                   });

Samples removeDc(const Samples& in) { return applyEffect(removeDcEffect, {}, in); }
