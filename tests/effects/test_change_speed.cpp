/*
 * Checks changeSpeed against hand-worked samples and against literalSpeed, a plain loop that moves
 * a read position once a sample and interpolates between neighbours. The parameterized examples
 * allow a few units of rounding, while the sweeps over rates and short lengths compare bits, so
 * changeSpeed has to round just as the loop does.
 */
#include "effects/effects.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using fixtures::bits;
using fixtures::samples;
using V = std::vector<double>;

namespace {

// The reference: one step a sample, fmod for the wrap, the floor for the index.
V literalSpeed(const V& x, double rate) {
    const std::size_t n = x.size();
    const double q = double(n) / rate;
    // A rate of 0 makes the quotient infinite, or NaN for an empty sound, and converting either to
    // an integer is undefined, so both give length 0.
    const std::size_t m = std::isfinite(q) ? std::size_t(q) : 0;
    V out(m);
    double pos = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        // The position moves before the read, so the first output lies at rate, not at 0: at rate
        // 1.0 kX comes out as 0.2, 0.4, 0.8, 0.1. The remainder stays below n, which keeps k in
        // range.
        pos = std::fmod(pos + rate, double(n));
        const std::size_t k = std::size_t(std::floor(pos));
        // The last sample is followed by the first: at position 3.5 kX gives 0.8 + (0.1 - 0.8) *
        // 0.5 = 0.45.
        const std::size_t k1 = k + 1 == n ? 0 : k + 1;
        out[i] = x[k] + (x[k1] - x[k]) * (pos - double(k));
    }
    return out;
}

const V kX = {0.1, 0.2, 0.4, 0.8};

struct SpeedCase {
    V x;
    double rate;
    V expected;
};

class SpeedExamples : public testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedExamples, GiveTheExpectedSamples) {
    const Samples y = changeSpeed(samples(GetParam().x), GetParam().rate);
    const V& expected = GetParam().expected;
    ASSERT_EQ(y.size(), expected.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_DOUBLE_EQ(y[i], expected[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedExamples,
    testing::Values(SpeedCase{kX, 1.0, {0.2, 0.4, 0.8, 0.1}}, SpeedCase{kX, 2.0, {0.4, 0.1}},
                    SpeedCase{kX, 0.5, {0.15, 0.2, 0.3, 0.4, 0.6, 0.8, 0.45, 0.1}},
                    SpeedCase{{0.1, 0.2}, 3.0, {}}, SpeedCase{{0.1, 0.2, 0.4}, 3.0, {0.1}},
                    SpeedCase{kX, 0.0, {}}, SpeedCase{{}, 1.0, {}}, SpeedCase{{}, 0.0, {}}));

TEST(ChangeSpeed, LengthComesFromTheDoubleQuotient) {
    // In doubles 33 / 1.1 falls just below 30, and truncation makes it 29.
    EXPECT_EQ(changeSpeed(Samples(33, 0.0), 1.1).size(), 29u);
    EXPECT_EQ(changeSpeed(Samples(33, 0.0), 0.1).size(), 330u);
    EXPECT_EQ(changeSpeed(Samples(1000, 0.0), 2.0).size(), 500u);
}

TEST(ChangeSpeed, EveryRateOfTheSliderMatchesTheStepByStepReading) {
    V x = fixtures::values(fixtures::noise(3001, 9));
    const V odd = fixtures::adversarialValues();
    // The index counts skipped values too, so finite ones must be among the first 61 entries: 60 *
    // 50 = 3000 is the last index of x.
    for (std::size_t i = 0; i < odd.size(); ++i)
        if (std::isfinite(odd[i]))
            x[i * 50] = odd[i];
    for (int tenths = 0; tenths <= 30; ++tenths) {
        const double rate = tenths / 10.0;
        const Samples y = changeSpeed(samples(x), rate);
        const V expected = literalSpeed(x, rate);
        ASSERT_EQ(y.size(), expected.size()) << rate;
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(bits(y[i]), bits(expected[i])) << "rate " << rate << " sample " << i;
    }
}

TEST(ChangeSpeed, ShortSoundsWrapExactlyAsTheRemainderDoes) {
    // Rates close to and above the length put the position right at the wrap.
    for (std::size_t n = 1; n <= 9; ++n) {
        const V x = fixtures::values(fixtures::noise(n, unsigned(n)));
        // 0.1 * 3 is a different double from 0.3. A rate equal to n gives one sample, x[0]; 2.5
        // with n = 1 gives none.
        for (double rate : {0.1, 0.3, 0.7, 1.3, 2.5, 2.9, 3.0, 0.1 * 3, double(n) - 0.1, double(n),
                            double(n) / 7.0, 1e-3}) {
            const Samples y = changeSpeed(samples(x), rate);
            const V expected = literalSpeed(x, rate);
            ASSERT_EQ(y.size(), expected.size()) << n << " " << rate;
            for (std::size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ(bits(y[i]), bits(expected[i]))
                    << "n " << n << " rate " << rate << " i " << i;
        }
    }
}

} // namespace
