// Resample: the sound at a new rate R, its duration and pitch kept, through libsoxr.
//   m = round(n * R / rate), the filter's tail cut there.
#include "effects/effects.h"
#include "effects/soxr_run.h"

#include <cmath>

namespace {

std::uint64_t resampledLength(std::uint64_t n, double inRate, double outRate) {
    const long double m = std::roundl(static_cast<long double>(n) * outRate / inRate);
    if (!(m < 0x1p64L))
        throw wavfx::ResultTooLong();
    return std::uint64_t(m);
}

} // namespace

const EffectHandler resampleEffect(
    "resample", "the sound at R samples a second, its duration and pitch kept (libsoxr)",
    {{"--rate", "R", "the new rate in Hz", 1000, 768000, &field<&EffectSettings::resampleRate>,
      true},
     {"--quality", "Q", "0 quick, 1 low, 2 medium, 3 high, 4 very high", 0, 4,
      &field<&EffectSettings::resampleQuality>}},
    Reading::Forwards, Measure::None,
    [](auto n, auto rate, auto& s, auto*) {
        if (!s.resampleRate)
            throw wavfx::SettingRefused("resample needs --rate R");
        const double to = *s.resampleRate;
        return soxrRun(n, rate, to, resampledLength(n, rate, to), s.resampleQuality);
    },
    // A moment keeps its time: frame p of n is frame p * m / n of m.
    [](auto p, auto n, auto m, auto&) -> std::optional<std::uint64_t> {
        return n ? std::uint64_t(std::llround(static_cast<long double>(p) * m / n)) : 0;
    },
    true, nullptr, nullptr,
    [](double rate, const EffectSettings& s) {
        return s.resampleRate ? double(*s.resampleRate) : rate;
    });
