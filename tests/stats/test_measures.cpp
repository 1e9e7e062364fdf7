/*
 * Checks each measure called on its own, first on a sound small enough to work out by hand, then
 * on one-sided, empty, silent and NaN input. Apart from a few decimal cross-checks, results are
 * compared exactly, so a change in rounding fails a test. The contraction test guards the
 * arithmetic those exact comparisons rest on.
 */
#include "stats/measures.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using fixtures::samples;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(Measures, WorkedExample) {
    const Samples x = samples({0.5, -0.25, 1.5, -1.0, -2.0});
    // The samples sum to -1.25, over 5 samples; their squares sum to 7.5625, and 7.5625 / 5 =
    // 1.5125.
    EXPECT_EQ(getDCoffset(x), -0.25);
    EXPECT_EQ(getMinSample(x), -2.0);
    EXPECT_EQ(getMaxSample(x), 1.5);
    EXPECT_EQ(getPeakdB(x), 20.0 * std::log10(2.0));
    EXPECT_EQ(getRMSamplitude(x), std::sqrt(1.5125));
    EXPECT_NEAR(getRMSamplitude(x), 1.2298373876248843, 1e-15);
}

TEST(Measures, LevelsStartFromZero) {
    EXPECT_EQ(getMinSample(samples({0.25, 0.5})), 0.0);
    EXPECT_EQ(getMaxSample(samples({-0.5, -0.25})), 0.0);
    EXPECT_EQ(getPeakdB(samples({-0.5, -0.25})), 20.0 * std::log10(0.5));
}

TEST(Measures, EmptyAndSilentSoundsAreNotGuarded) {
    const Samples empty;
    EXPECT_TRUE(std::isnan(getDCoffset(empty)));
    EXPECT_EQ(getMinSample(empty), 0.0);
    EXPECT_EQ(getMaxSample(empty), 0.0);
    EXPECT_EQ(getPeakdB(empty), -kInf);
    EXPECT_TRUE(std::isnan(getRMSamplitude(empty)));

    const Samples zeros(100, 0.0);
    EXPECT_EQ(getPeakdB(zeros), -kInf);
    EXPECT_EQ(getDCoffset(zeros), 0.0);
    EXPECT_EQ(getRMSamplitude(zeros), 0.0);
}

TEST(Measures, NaNNeverBecomesALevel) {
    const Samples x = samples({std::nan(""), 0.5, std::nan(""), -0.25});
    EXPECT_EQ(getMaxSample(x), 0.5);
    EXPECT_EQ(getMinSample(x), -0.25);
}

// Products and sums are rounded one at a time: no multiply-add is fused into one
// rounding (the build refuses flags that allow it; this catches a compiler default).
TEST(Measures, ArithmeticIsNotContracted) {
    volatile double a = 1.0 + 0x1p-30, b = 1.0 - 0x1p-30, c = -1.0;
    // The exact product is 1 - 2^-60, which rounds to 1.0, so adding -1.0 gives 0; a fused
    // multiply-add would give -2^-60. The volatile operands keep the compiler from folding the
    // sums beforehand.
    const double product = a * b;
    volatile double rounded = product;
    EXPECT_EQ(a * b + c, rounded + c);
    EXPECT_NE(std::fma(a, b, c), rounded + c);
}

TEST(Measures, CalcDb) {
    EXPECT_EQ(calc_dB(0.5, 1.0), 20.0 * std::log10(0.5));
    EXPECT_NEAR(calc_dB(0.5, 1.0), -6.0206, 1e-4);
    EXPECT_NEAR(calc_dB(1.0, 0.5), 6.0206, 1e-4);
    EXPECT_EQ(calc_dB(0.0, 1.0), -kInf);
    EXPECT_EQ(calc_dB(0.3, 0.0), kInf);
    EXPECT_TRUE(std::isnan(calc_dB(0.0, 0.0)));
    EXPECT_TRUE(std::isnan(calc_dB(-0.5, 1.0)));
}

} // namespace
