#pragma once

#include "effects/effect.h"

#include <cstdint>
#include <memory>

// The quality libsoxr resamples at, as --quality gives it: 0 quick, 1 low, 2 medium,
// 3 high, 4 very high.
constexpr int kVeryHighQuality = 4;

// A channel's `n` samples at `inRate` resampled by libsoxr to `outRate`, band-limited
// (no alias of what lies above the lower Nyquist frequency), `length` samples long: the
// filter's tail is cut there, or, where the resampler ends short of it, made up of the
// silence past the sound's end. Read forwards, a block at a time.
std::unique_ptr<EffectRun> soxrRun(std::uint64_t n, double inRate, double outRate,
                                   std::uint64_t length, int quality);
