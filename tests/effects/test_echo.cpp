#include "effects/effects.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <stdexcept>

using fixtures::bits;
using fixtures::samples;

namespace {

// The reference echo, the long way round: a zero vector of the full length, the padded
// dry sound, four working buffers filled one after another, then the mix.
std::vector<double> literalEcho(const std::vector<double>& x, int num, double delayMs,
                                double damp) {
    const std::size_t n = x.size();
    const double d = std::floor(delayMs * 0.001 * 44100.0);
    const double e = num * d;
    std::vector<double> zeros(n + std::size_t(e), 0.0);
    // The room is added a second time, so the length is n + 2 * num * d: a count of 4 at 300 ms
    // appends 2 * 4 * 13230 = 105840 samples. Without a delay e is 0 and the length stays n.
    if (e > 0)
        zeros.insert(zeros.end(), std::size_t(e), 0.0);
    std::vector<double> p = zeros;
    for (std::size_t i = 0; i < n; ++i)
        p[i] = x[i];
    const std::size_t L = zeros.size(), di = std::size_t(d);
    std::vector<double> dry = zeros, e1 = zeros, e2 = zeros, e3 = zeros;
    for (std::size_t i = 0; i < L; ++i)
        dry[i] = p[i];
    for (std::size_t i = 0; i < L; ++i)
        if (i >= di)
            e1[i] = p[i - di] * damp;
    for (std::size_t i = 0; i < L; ++i)
        if (i >= 2 * di)
            e2[i] = p[i - 2 * di] * (damp * damp);
    // The cube comes from pow and the square above from a product; forming either gain another way
    // may round differently and change the bits.
    for (std::size_t i = 0; i < L; ++i)
        if (i >= 3 * di)
            e3[i] = p[i - 3 * di] * std::pow(damp, 3.0);
    std::vector<double> out(L);
    // The order of the additions matters as well, since regrouping them could change the last bit.
    for (std::size_t i = 0; i < L; ++i)
        out[i] = dry[i] + e1[i] + e2[i] + e3[i];
    return out;
}

struct EchoCase {
    int num;
    double delayMs;
    double damp;
};

class EchoBits : public testing::TestWithParam<EchoCase> {};

TEST_P(EchoBits, EqualTheStepByStepMixOnAdversarialSound) {
    const EchoCase c = GetParam();
    std::vector<double> x = fixtures::adversarialValues();
    const std::vector<double> noisy = fixtures::values(fixtures::noise(20000, 5));
    x.insert(x.end(), noisy.begin(), noisy.end());
    // Adding a 0.0 echo to -0.0 gives 0.0, but with no delay all four terms are -0.0 and so is
    // their sum. A mix that skips zero terms can differ here.
    x.insert(x.end(), {-0.0, -0.0, -0.0});

    const Samples y = echo(samples(x), {c.num, c.delayMs, c.damp});
    const std::vector<double> expected = literalEcho(x, c.num, c.delayMs, c.damp);
    ASSERT_EQ(y.size(), expected.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(bits(y[i]), bits(expected[i])) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Parameters, EchoBits,
                         testing::Values(EchoCase{4, 300.0, 0.5}, EchoCase{1, 300.0, 0.5},
                                         EchoCase{2, 1.0, 0.29}, EchoCase{3, 0.0, 0.58},
                                         EchoCase{4, 1000.0, 1.0}, EchoCase{1, 17.0, 0.0},
                                         EchoCase{4, 120.0, 0.07}));

TEST(Echo, InitialParametersDelayBy13230SamplesAndAppend105840) {
    const Samples y = echo(samples({1.0}), EchoParams{});
    ASSERT_EQ(y.size(), 1u + 105840u);
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[13230], 0.5);
    EXPECT_EQ(y[26460], 0.25);
    EXPECT_EQ(y[39690], 0.125);
    double rest = 0.0;
    // Magnitudes are summed so that stray samples of opposite sign cannot cancel out.
    for (std::size_t i = 1; i < y.size(); ++i)
        if (i != 13230 && i != 26460 && i != 39690)
            rest += std::fabs(y[i]);
    EXPECT_EQ(rest, 0.0);
    // An empty sound still gets its whole tail.
    EXPECT_EQ(echo(Samples(), EchoParams{}).size(), 105840u);
}

TEST(Echo, NoDelayMultipliesEverySampleBy1875) {
    const Samples y = echo(samples({0.4, -0.2}), {4, 0.0, 0.5});
    ASSERT_EQ(y.size(), 2u);
    // Spelled out term by term in the order of the mix. A single product with 1.875 may round
    // differently, so that comparison has a tolerance.
    EXPECT_EQ(y[0], 0.4 + 0.4 * 0.5 + 0.4 * 0.25 + 0.4 * 0.125);
    EXPECT_EQ(y[1], -0.2 + -0.2 * 0.5 + -0.2 * 0.25 + -0.2 * 0.125);
    EXPECT_DOUBLE_EQ(y[0], 0.4 * 1.875);
    EXPECT_TRUE(echo(Samples(), {4, 0.0, 0.5}).empty());
}

TEST(Echo, OneDelayOfSilenceCutsTheThirdEcho) {
    // 1 ms is 44 samples: with one echo count the result is n + 88 long, so the third
    // echo of a 10-sample sound (starting at 132) is cut off entirely.
    const Samples y = echo(Samples(10, 0.1), {1, 1.0, 0.5});
    ASSERT_EQ(y.size(), 98u);
    EXPECT_EQ(y[44], 0.1 * 0.5 + 0.0 + 0.0 + 0.0);
    // The second echo fills samples 88 to 97, ending exactly where the result does.
    EXPECT_EQ(y[88], 0.0 + 0.0 + 0.1 * 0.25 + 0.0);
}

// Parameters the effect has no meaning for are refused where they enter it, not turned
// into a result of nonsense length.
TEST(Echo, RefusesNegativeOrMeaninglessParameters) {
    const Samples x(10, 0.1);
    EXPECT_THROW(echo(x, {-1, 300.0, 0.5}), wavfx::SettingRefused);
    EXPECT_THROW(echo(x, {4, -5.0, 0.5}), wavfx::SettingRefused);
    EXPECT_THROW(echo(x, {4, std::nan(""), 0.5}), wavfx::SettingRefused);
    EXPECT_THROW(echo(x, {4, 1e300, 0.5}), wavfx::ResultTooLong);
    EXPECT_THROW(echo(x, {0, 1e300, 0.5}), wavfx::ResultTooLong);
    EXPECT_EQ(echo(x, {0, 1000.0, 0.5}).size(), 10u);
}

} // namespace
