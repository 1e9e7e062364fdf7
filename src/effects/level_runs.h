#pragma once

#include "effects/effect.h"

#include <optional>

// The runs of the level effects, which move every sample alike by what they measured
// of the whole sound: y[i] = x[i] - offset, or y[i] = x[i] * gain. Without a gain (a
// sound with no finite one) the samples are copied unchanged.
std::unique_ptr<EffectRun> offsetRun(std::uint64_t n, double offset);
std::unique_ptr<EffectRun> scaleRun(std::uint64_t n, std::optional<double> gain);
