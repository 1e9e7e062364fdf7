/*
 * Checks the effects that keep a sound's length: removing the mean, the two gains and reversal.
 * Results are compared by bits where the expected value can be computed with the same arithmetic,
 * and within 1e-12 where it is a rounded decimal reached by way of decibels.
 */
#include "effects/effects.h"
#include "stats/measures.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using fixtures::bits;
using fixtures::samples;
using fixtures::values;
using V = std::vector<double>;

namespace {

// Comparing bits tells 0.0 from -0.0 and lets a NaN match itself. A size mismatch ends only this
// helper, not the test that called it.
void expectBits(const Samples& actual, const V& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bits(actual[i]), bits(expected[i])) << "sample " << i;
}

TEST(RemoveDc, SubtractsTheMean) {
    // Written as subtractions because 0.3 - 0.2 is not the same double as 0.1.
    expectBits(removeDc(samples({0.1, 0.3})), {0.1 - 0.2, 0.3 - 0.2});
    expectBits(removeDc(samples({0.7})), {0.0});
    const Samples x = fixtures::noise(5000);
    const double mean = getDCoffset(x);
    V expected;
    for (double e : x)
        expected.push_back(e - mean);
    expectBits(removeDc(x), expected);
}

V scaled(const Samples& x, double gain) {
    V out;
    for (double e : x)
        out.push_back(e * gain);
    return out;
}

void expectNear(const Samples& actual, const V& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "sample " << i;
}

TEST(Normalize, ScalesTheLargestMagnitudeToTheTarget) {
    expectNear(normalize(samples({0.5, -0.25}), 0.0), {1.0, -0.5});
    expectNear(normalize(samples({0.2, -0.4}), 0.0), {0.5, -1.0});
    const Samples quiet = samples({0.25, -0.1, 0.05});
    // The 0.25 peak is about -12.04 dB, so reaching -6 dB takes a gain of about 2.005.
    expectBits(normalize(quiet, -6.0),
               scaled(quiet, std::pow(10.0, (-6.0 - getPeakdB(quiet)) / 20.0)));
    EXPECT_NEAR(normalize(quiet, -6.0)[0], std::pow(10.0, -6.0 / 20.0), 1e-12);
}

TEST(Amplify, MatchesTheLargestPositiveSampleByWayOfDecibels) {
    expectNear(amplify(samples({0.25, -0.5}), 0.5), {0.5, -1.0});
    const Samples x = samples({0.3, -0.9, 0.1});
    // The gain follows 0.3, not the larger magnitude of -0.9: it is about 2.57 and takes -0.9 to
    // about -2.31, with no clipping.
    expectBits(amplify(x, 0.77), scaled(x, std::pow(10.0, calc_dB(0.77, 0.3) / 20.0)));
    // A target of 0 gives a gain of 0, which is finite, so the sound is scaled; the negative
    // sample becomes -0.0.
    expectBits(amplify(samples({0.3, -0.9}), 0.0), {0.0, -0.0});
}

TEST(LevelEffects, SoundsWithoutAFiniteGainAreLeftUnchanged) {
    const V silent = {0.0, -0.0, 0.0};
    expectBits(normalize(samples(silent), -3.0), silent);
    // The largest sample is 0.0, so no finite gain can raise it to 0.5, and multiplying it by an
    // infinite one would give NaN.
    const V negative = {-0.5, 0.0, -0.25};
    expectBits(amplify(samples(negative), 0.5), negative);
}

TEST(Reverse, ReversesTheOrder) {
    expectBits(reverse(samples({1, 2, 3})), {3, 2, 1});
    expectBits(reverse(samples({4})), {4});
    expectBits(reverse(samples({1, 2, 3, 4})), {4, 3, 2, 1});
}

TEST(LevelEffects, KeepTheLengthAndTheInput) {
    const Samples x = samples(fixtures::adversarialValues());
    const V before = values(x);
    // All four results are built before the loop body first runs, so each byte comparison checks x
    // after every effect.
    for (const Samples& y : {removeDc(x), normalize(x, -1.0), amplify(x, 0.3), reverse(x)}) {
        EXPECT_EQ(y.size(), x.size());
        EXPECT_EQ(std::memcmp(values(x).data(), before.data(), before.size() * 8), 0);
    }
    for (const Samples& y : {removeDc(Samples()), normalize(Samples(), 0.0),
                             amplify(Samples(), 0.5), reverse(Samples())})
        EXPECT_TRUE(y.empty());
}

} // namespace
