#include "effects/effect_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The resample effect's run over a sound held whole, from `inRate` to `outRate`.
std::vector<double> resampled(const std::vector<double>& x, int inRate, int outRate,
                              int quality = 4) {
    EffectSettings settings;
    settings.resampleRate = outRate;
    settings.resampleQuality = quality;
    const auto run = resampleEffect.start(x.size(), inRate, settings, nullptr);
    const Samples in(x.begin(), x.end());
    MemorySource source(in);
    std::vector<double> y(std::size_t(run->length()));
    // In uneven blocks, as a file is written.
    for (std::size_t from = 0; from < y.size(); from += 7777)
        run->flow(from, std::min<std::size_t>(7777, y.size() - from), y.data() + from, source);
    return y;
}

std::vector<double> tone(double hz, int rate, double seconds) {
    std::vector<double> x(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * kPi * hz * double(i) / rate);
    return x;
}

// The RMS level in dB of the middle half, past the filter's edges.
double middleDb(const std::vector<double>& y) {
    double sum = 0;
    const std::size_t from = y.size() / 4, to = 3 * y.size() / 4;
    for (std::size_t i = from; i < to; ++i)
        sum += y[i] * y[i];
    return 10 * std::log10(sum / double(to - from));
}

struct Rates {
    int in, out;
};

class ResampleRates : public testing::TestWithParam<Rates> {};

// At very high quality: the duration kept to the sample; a tone at 0.9 of the lower
// Nyquist frequency kept within 0.01 dB; a tone above the new Nyquist frequency, when
// the rate falls, left at -140 dB or below.
TEST_P(ResampleRates, KeepsThePassbandAndLeavesNoAlias) {
    const auto [in, out] = GetParam();
    const double lowerNyquist = std::min(in, out) / 2.0;
    const std::vector<double> passing = tone(0.9 * lowerNyquist, in, 2);
    const std::vector<double> y = resampled(passing, in, out);
    EXPECT_EQ(y.size(), std::size_t(std::llround(double(passing.size()) * out / in)));
    EXPECT_NEAR(middleDb(y), middleDb(passing), 0.01);
    if (out < in) {
        const std::vector<double> above = tone((out / 2.0 + in / 2.0) / 2, in, 2);
        EXPECT_LE(middleDb(resampled(above, in, out)), -140);
    }
}

INSTANTIATE_TEST_SUITE_P(Resample, ResampleRates,
                         testing::Values(Rates{44100, 48000}, Rates{48000, 44100},
                                         Rates{48000, 96000}, Rates{96000, 48000},
                                         Rates{44100, 96000}, Rates{96000, 44100},
                                         Rates{8000, 192000}, Rates{192000, 8000}));

// A quicker quality is still band-limited, and a moment keeps its time.
TEST(Resample, QualityAndPlaces) {
    const std::vector<double> x = tone(1000, 48000, 1);
    EXPECT_NEAR(middleDb(resampled(x, 48000, 44100, 0)), middleDb(x), 0.1);
    EffectSettings settings;
    settings.resampleRate = 44100;
    EXPECT_EQ(resampleEffect.place(48000, 96000, 88200, settings), 44100u);
    EXPECT_EQ(resampleEffect.rateOf(48000, settings), 44100);
}

} // namespace
