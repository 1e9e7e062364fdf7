// Change speed: read the sound at `rate` samples per output sample, interpolating
// linearly and wrapping around its end.
//   m = trunc(n / rate); pos advances by rate before each read, modulo n;
//   y[i] = x[k] + (x[k+1] - x[k]) * (pos - k), k = floor(pos), x[n] taken as x[0].
// The position accumulates step by step, so its rounding errors are part of the result.
// It only moves forwards, but for its wrap to the start, which happens once at most, on
// the last few results: a sound read forwards from a file serves it.
#include "effects/effects.h"
#include "effects/soxr_run.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Rate 0 and an empty sound give nothing. Any other rate whose result cannot be counted
// (a quotient past 2^64, or past the largest double, however tiny the rate) is refused.
std::uint64_t outputLength(std::size_t n, double rate) {
    if (rate == 0.0 || n == 0)
        return 0;
    const double quotient = double(n) / rate;
    if (!(quotient < 0x1p64))
        throw wavfx::ResultTooLong();
    return static_cast<std::uint64_t>(quotient);
}

// The wrapped position fmod(pos + rate, size) for 0 <= pos < size. Where the sum s is
// below 2 * size the remainder is s itself or s - size, and that subtraction is exact,
// so the bits are fmod's without its cost.
double advance(double pos, double rate, double size) {
    const double s = pos + rate;
    if (s < size)
        return s;
    const double wrapped = s - size;
    return wrapped < size ? wrapped : std::fmod(s, size);
}

double interpolate(double at, double next, double fraction) { return at + (next - at) * fraction; }

class SpeedRun : public EffectRun {
  public:
    SpeedRun(std::uint64_t n, double rate)
        : n_(std::size_t(n)), rate_(rate), length_(outputLength(n_, rate)) {}
    std::uint64_t length() const override { return length_; }

    void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) override {
        // The sound's first sample, which the last one interpolates towards.
        if (from == 0 && count > 0)
            first_ = sound.cover(0, 1).data[0];
        // Kept in locals: the results written through y could otherwise be members.
        const std::size_t n = n_;
        const double size = double(n), rate = rate_;
        double pos = pos_;
        SoundSpan span = span_;
        // k - first < pairs: samples k and k + 1 are both in the span (one unsigned test).
        auto pairsIn = [](const SoundSpan& s) { return s.end > s.first ? s.end - s.first - 1 : 0; };
        std::size_t pairs = pairsIn(span);
        for (std::size_t i = 0; i < count; ++i) {
            pos = advance(pos, rate, size);
            const auto k = static_cast<std::size_t>(pos);
            const double fraction = pos - double(k);
            if (k - span.first < pairs) {
                const double* x = span.data + (k - span.first);
                y[i] = interpolate(x[0], x[1], fraction);
                continue;
            }
            // The span's edge, a new span, or the last sample, whose neighbour is the first.
            const bool last = k + 1 == n;
            if (k < span.first || k + (last ? 0 : 1) >= span.end) {
                span = sound.cover(k, std::min(k + 2, n));
                pairs = pairsIn(span);
            }
            const double* x = span.data + (k - span.first);
            y[i] = interpolate(x[0], last ? first_ : x[1], fraction);
        }
        pos_ = pos;
        span_ = span;
    }

  private:
    std::size_t n_;
    double rate_;
    std::uint64_t length_;
    double first_ = 0.0;
    double pos_ = 0.0;
    SoundSpan span_;
};

// Result frame i reads the sound at (i + 1) * rate: a moment p is first reached by frame
// ceil(p / rate) - 1.
std::optional<std::uint64_t> placeAtSpeed(std::uint64_t p, std::uint64_t, std::uint64_t m,
                                          const EffectSettings& settings) {
    const double reached = std::ceil(double(p) / settings.speedRate) - 1.0;
    return std::uint64_t(std::clamp(reached, 0.0, double(m)));
}

} // namespace

const EffectHandler speedEffect(
    "speed", "play the sound R times as fast, pitch and all",
    {{"--rate", "R", "speed factor", 0, 3, &field<&EffectSettings::speedRate>},
     {"--quality", "Q", "through libsoxr at this quality (see resample), without aliasing", 0, 4,
      &field<&EffectSettings::speedQuality>}},
    Reading::Forwards, Measure::None,
    [](auto n, auto rate, auto& s, auto*) {
        // Band-limited: the sound resampled to rate / R and played at its own rate.
        if (s.speedQuality && s.speedRate > 0.0 && n > 0)
            return soxrRun(n, rate, rate / s.speedRate, outputLength(std::size_t(n), s.speedRate),
                           *s.speedQuality);
        return runOf<SpeedRun>(n, s.speedRate);
    },
    placeAtSpeed, false, "no sample is left at this speed");

Samples changeSpeed(const Samples& in, double rate) {
    return applyEffect(speedEffect, with(&EffectSettings::speedRate, rate), in);
}
