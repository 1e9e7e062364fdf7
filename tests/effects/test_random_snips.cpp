/*
 * Drives randomSnips with scripted, real and seeded sources of start positions, over ramps whose
 * sample values equal their indexes, so the output shows where each snip was taken from. Each run
 * makes 300 draws; a start whose snip would pass the end adds nothing, and one that fits adds reps
 * - 1 copies. The sources themselves are checked for range and repeatability.
 */
#include "effects/effects.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>

namespace {

// A source that returns the given starts in turn and records the ranges asked for.
struct Scripted {
    // The list must not be empty, as the draws take their index modulo its size.
    explicit Scripted(std::vector<int> s) : starts(std::move(s)) {}
    std::vector<int> starts;
    std::size_t next = 0;
    std::vector<std::pair<int, int>> asked;
    RandomInt source() {
        // The returned function holds a pointer to this object, which must outlive it and stay in
        // place. The position in the list carries over from one source to the next.
        return [this](int a, int b) {
            asked.emplace_back(a, b);
            return starts[next++ % starts.size()];
        };
    }
};

Samples ramp(std::size_t n) {
    Samples x(n);
    std::iota(x.begin(), x.end(), 0.0);
    return x;
}

TEST(RandomSnips, RepeatsEachFittingSnipRepsMinusOneTimes) {
    Scripted script({1, 5, 8});
    // n = 10, length 3: the starts 1 and 5 fit, 8 would run past the end.
    const Samples y = randomSnips(ramp(10), {3, 3}, script.source());
    ASSERT_EQ(script.asked.size(), 300u);
    EXPECT_EQ(script.asked.front(), std::make_pair(1, 10));
    // Per 3 passes: [1 2 3] twice, [5 6 7] twice, nothing.
    const std::vector<double> cycle = {1, 2, 3, 1, 2, 3, 5, 6, 7, 5, 6, 7};
    // Three draws give 2 + 2 + 0 copies of 3 samples, so 300 draws give 100 cycles of 12.
    ASSERT_EQ(y.size(), 100 * cycle.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], cycle[i % cycle.size()]) << i;
}

TEST(RandomSnips, EdgesGiveEmptyResults) {
    Scripted script({1});
    // One repetition means zero copies. In the next lines the sound is no longer than the snip,
    // and since starts begin at 1 even an equal length does not fit.
    EXPECT_TRUE(randomSnips(ramp(1000), {441, 1}, script.source()).empty());
    EXPECT_TRUE(randomSnips(ramp(441), {441, 15}, script.source()).empty());
    EXPECT_TRUE(randomSnips(ramp(100), {441, 15}, script.source()).empty());
    EXPECT_TRUE(randomSnips(Samples(), {441, 15}, script.source()).empty());
}

TEST(RandomSnips, OneSampleLongerThanTheSnipOnlyStartOneFits) {
    Scripted script({1, 2});
    const Samples y = randomSnips(ramp(51), {50, 2}, script.source());
    // Start 1 covers samples 1 to 50, while start 2 would need sample 51. Half of the 300 draws
    // fit, each giving one copy.
    ASSERT_EQ(y.size(), 150u * 50u);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], double(1 + i % 50));
}

TEST(RandomSnips, RealDrawsGiveWholeSnipsAndNeverSampleZero) {
    Samples x = ramp(100000);
    const Samples y = randomSnips(x, SnipParams{}, get_rand_int);
    // The defaults give 14 copies of 441 samples, 6174 for each start that fits, and at most 300 *
    // 6174 = 1852200.
    EXPECT_EQ(y.size() % 6174, 0u);
    EXPECT_LE(y.size(), 1852200u);
    EXPECT_GT(y.size(), 0u);
    for (std::size_t at = 0; at < y.size(); at += 441) {
        ASSERT_GE(y[at], 1.0);
        for (std::size_t j = 1; j < 441; ++j)
            ASSERT_EQ(y[at + j], y[at] + double(j));
    }
}

TEST(RandomInt, StaysInItsClosedRangeAndReachesBothEnds) {
    EXPECT_EQ(get_rand_int(1, 1), 1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = get_rand_int(1, 6);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    // Missing one of six values in 2000 even draws is so unlikely that a failure points to the
    // range.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(RandomInt, SeededSourceIsReproducible) {
    const RandomInt a = seededRandomInt(42), b = seededRandomInt(42), c = seededRandomInt(43);
    std::vector<int> da, db, dc;
    // The draws are interleaved, so a and b agree only if each source keeps its own state.
    for (int i = 0; i < 50; ++i) {
        da.push_back(a(1, 1000000));
        db.push_back(b(1, 1000000));
        dc.push_back(c(1, 1000000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    const Samples x = ramp(50000);
    EXPECT_EQ(fixtures::values(randomSnips(x, {}, seededRandomInt(7))),
              fixtures::values(randomSnips(x, {}, seededRandomInt(7))));
}

// A golden result for one seed: a change in the order or the range of the draws, or in
// how a snip is copied, shows here.
TEST(RandomSnips, SeededResultIsTheRecordedOne) {
    const Samples y = randomSnips(ramp(2000), {50, 3}, seededRandomInt(7));
    ASSERT_EQ(y.size(), 29700u); // 297 of the 300 starts fit, each gives 2 copies of 50
    // Holds only starts that fit, since the others leave no gap in the output. Each takes 100
    // samples, so the loop checks the first 800.
    const std::vector<double> firstStarts = {1, 1191, 419, 483, 1552, 656, 1210, 1573};
    for (std::size_t snip = 0; snip < firstStarts.size(); ++snip)
        for (std::size_t copy = 0; copy < 2; ++copy)
            for (std::size_t i = 0; i < 50; ++i)
                ASSERT_EQ(y[snip * 100 + copy * 50 + i], firstStarts[snip] + double(i))
                    << snip << " " << copy << " " << i;
}

} // namespace
