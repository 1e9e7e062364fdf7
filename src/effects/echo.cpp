// Echo: three delayed, damped copies mixed into the sound, no feedback.
//   d = floor(delayMs * 0.001 * 44100), E = count * d, length n + 2E,
//   y[i] = ((p[i] + t1[i]) + t2[i]) + t3[i],  tk[i] = i >= k*d ? p[i - k*d] * gk : +0.0
// with p the sound padded with silence, g1 = damp, g2 = damp * damp, g3 = pow(damp, 3).
// The +0.0 of an echo that has not started yet is added too: it turns a -0.0 into +0.0.
//
// The result is built a block at a time: the dry sound, then each echo added in turn
// while the block is still in cache, so every sample sees its terms in the order above.
#include "effects/effects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kBlock = 4096;

// One echo term over the result's samples [from, to), kept at y[0 .. to - from):
// nothing yet (+0.0) before its delay, the delayed sound times its gain, then the
// delayed padding (0.0 times its gain).
void addEcho(double* y, std::size_t from, std::size_t to, const SoundSpan& sound, std::size_t n,
             std::size_t delay, double gain) {
    const std::size_t soundFrom = std::clamp(delay, from, to);
    const std::size_t soundTo = std::clamp(delay + n, soundFrom, to);
    const double paddingTerm = 0.0 * gain;
    const double* x = sound.data;
    const std::size_t back = delay + sound.first; // x[i - back] is sample i - delay
    for (std::size_t i = from; i < soundFrom; ++i)
        y[i - from] += 0.0;
    for (std::size_t i = soundFrom; i < soundTo; ++i)
        y[i - from] += x[i - back] * gain;
    for (std::size_t i = soundTo; i < to; ++i)
        y[i - from] += paddingTerm;
}

} // namespace

EchoMix::EchoMix(std::size_t soundLength, const EchoParams& params) : n_(soundLength) {
    const double delay = std::floor(params.delayMs * 0.001 * kSampleRate);
    const double span = params.count * delay;
    delay_ = static_cast<std::size_t>(delay);
    length_ = n_ + 2 * static_cast<std::size_t>(span);
    gains_[0] = params.damp;
    gains_[1] = params.damp * params.damp;
    gains_[2] = std::pow(params.damp, 3.0);
}

void EchoMix::mix(std::size_t from, std::size_t to, double* y, const SoundSpan& sound) const {
    const std::size_t dryTo = std::clamp(n_, from, to);
    for (std::size_t i = from; i < dryTo; ++i)
        y[i - from] = sound.data[i - sound.first];
    for (std::size_t i = dryTo; i < to; ++i)
        y[i - from] = 0.0;
    for (std::size_t k = 1; k <= 3; ++k)
        addEcho(y, from, to, sound, n_, k * delay_, gains_[k - 1]);
}

Samples echo(const Samples& in, const EchoParams& params) {
    const EchoMix mix(in.size(), params);
    const SoundSpan whole{in.data(), 0, in.size()};
    Samples out(mix.length());
    for (std::size_t from = 0; from < out.size(); from += kBlock)
        mix.mix(from, std::min(out.size(), from + kBlock), out.data() + from, whole);
    return out;
}
