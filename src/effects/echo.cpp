// Echo: three delayed, damped copies mixed into the sound, no feedback.
//   d = floor(delayMs * 0.001 * rate), E = count * d, length n + 2E,
//   y[i] = ((p[i] + t1[i]) + t2[i]) + t3[i],  tk[i] = i >= k*d ? p[i - k*d] * gk : +0.0
// with p the sound padded with silence, g1 = damp, g2 = damp * damp, g3 = pow(damp, 3).
// The +0.0 of an echo that has not started yet is added too: it turns a -0.0 into +0.0.
// There are always three echoes: the count only sets how much silence follows the
// sound, and with a count of 1 the tail is too short for the third echo to end.
//
// The result is built a block at a time: the dry sound, then each echo added in turn
// while the block is still in cache, so every sample sees its terms in the order above.
#include "effects/effects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// Result samples mixed at a time: the block and the samples it reads stay in cache
// while the three echoes are added.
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

class EchoRun : public EffectRun {
  public:
    EchoRun(std::uint64_t n, double rate, const EchoParams& params) : n_(std::size_t(n)) {
        const double delay = std::floor(params.delayMs * 0.001 * rate);
        if (params.count < 0 || !(delay >= 0.0))
            throw wavfx::SettingRefused("the echo count and delay cannot be negative");
        const double most = double(Samples().max_size() - n_);
        if (!(delay < most && 2.0 * params.count * delay < most))
            throw wavfx::ResultTooLong();
        delay_ = static_cast<std::size_t>(delay);
        length_ = n_ + 2 * std::size_t(params.count) * delay_;
        gains_[0] = params.damp;
        gains_[1] = params.damp * params.damp;
        gains_[2] = std::pow(params.damp, 3.0);
    }

    std::uint64_t length() const override { return length_; }
    std::size_t reach() const override { return 3 * delay_; }

    void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) override {
        const std::size_t to = from + count;
        const std::size_t soundTo = std::min(to, n_);
        const std::size_t soundFrom = std::min(from - std::min(from, reach()), soundTo);
        const SoundSpan span = sound.cover(soundFrom, soundTo);
        for (std::size_t at = from; at < to; at += kBlock)
            mix(at, std::min(to, at + kBlock), y + (at - from), span);
    }

  private:
    // The result's samples [from, to) into y[0 .. to - from).
    void mix(std::size_t from, std::size_t to, double* y, const SoundSpan& span) const {
        const std::size_t dryTo = std::clamp(n_, from, to);
        for (std::size_t i = from; i < dryTo; ++i)
            y[i - from] = span.data[i - span.first];
        for (std::size_t i = dryTo; i < to; ++i)
            y[i - from] = 0.0;
        for (std::size_t k = 1; k <= 3; ++k)
            addEcho(y, from, to, span, n_, k * delay_, gains_[k - 1]);
    }

    std::size_t n_;
    std::size_t delay_;
    std::size_t length_;
    double gains_[3];
};

} // namespace

const EffectHandler
    echoEffect("echo", "mix in three delayed copies of the sound, each quieter than the last",
               {{"--count", "N", "delays of silence after the sound, twice over", 1, 4,
                 &field<&EffectSettings::echo, &EchoParams::count>},
                {"--delay", "MS", "milliseconds between the copies", 0, 1000,
                 &field<&EffectSettings::echo, &EchoParams::delayMs>},
                {"--damp", "F", "gain of the first copy", 0, 1,
                 &field<&EffectSettings::echo, &EchoParams::damp>}},
               Reading::Forwards, Measure::None,
               [](auto n, auto rate, auto& s, auto*) { return runOf<EchoRun>(n, rate, s.echo); });

Samples echo(const Samples& in, const EchoParams& params) {
    return applyEffect(echoEffect, with(&EffectSettings::echo, params), in);
}
