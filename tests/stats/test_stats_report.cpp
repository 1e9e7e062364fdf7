/*
 * Checks the statistics summary at two levels: the text lines made from it, and the figures
 * themselves. The text tests pin wording, order and fifteen decimals. The count cases fix what is
 * a peak and what is clipped. The last test feeds awkward sounds to the summary whole and in
 * blocks, and compares the outcome with the literal one-pass measures in bits, so even the sign of
 * a zero counts.
 */
#include "stats/measures.h"
#include "stats/stats_report.h"

#include "fixtures.h"
#include "reference_measures.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>

using fixtures::bits;
using fixtures::samples;

namespace {

QStringList report(const Samples& x) { return statsLines(summarize(x)); }

// The peaks are the one highest sample, 1.5, and the one lowest, -2.0. The same two are clipped,
// while -1.0 lies on the limit and is not. The length is 5 / 44100 s.
TEST(StatsReport, WorkedExample) {
    EXPECT_EQ(
        report(samples({0.5, -0.25, 1.5, -1.0, -2.0})),
        (QStringList{"Samples: 5", "Length s: 0.000113378684807", "DC offset: -0.250000000000000",
                     "Min level: -2.000000000000000", "Max level: 1.500000000000000",
                     "Peak Level dB: 6.020599913279624", "RMS amplitude: 1.229837387624884",
                     "Peak count: 2", "Clipped samples: 2"}));
}

// With no samples the mean and the RMS are 0 / 0, hence nan, while both levels keep their starting
// 0.0, whose logarithm gives -inf.
TEST(StatsReport, EmptySound) {
    EXPECT_EQ(report(Samples()),
              (QStringList{"Samples: 0", "Length s: 0.000000000000000", "DC offset: nan",
                           "Min level: 0.000000000000000", "Max level: 0.000000000000000",
                           "Peak Level dB: -inf", "RMS amplitude: nan", "Peak count: 0",
                           "Clipped samples: 0"}));
}

TEST(StatsReport, LengthAssumes44100SamplesPerSecondAndIgnoresTheLocale) {
    // German writes a decimal comma and groups thousands with dots, so locale-aware formatting
    // would show up here. The default locale is shared by the whole process, hence the reset at
    // the end.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(doCalcLengthSeconds(summarize(Samples(44100, 0.0))), "Length s: 1.000000000000000");
    EXPECT_EQ(doCalcLengthSeconds(summarize(Samples(22050, 0.0))), "Length s: 0.500000000000000");
    EXPECT_EQ(doCalcNumSamples(summarize(Samples(1234567, 0.0))), "Samples: 1234567");
    QLocale::setDefault(QLocale::c());
}

struct CountCase {
    std::vector<double> x;
    std::int64_t peakCount;
    std::int64_t clipped;
};

class PeakAndClipCounts : public testing::TestWithParam<CountCase> {};

TEST_P(PeakAndClipCounts, MatchTheirDefinitions) {
    const StatsSummary s = summarize(samples(GetParam().x));
    EXPECT_EQ(s.peakCount(), GetParam().peakCount);
    EXPECT_EQ(s.clipped(), GetParam().clipped);
}

// A peak equals the highest or lowest level, both of which start from 0.0; clipping means strictly
// beyond 1.0 or -1.0. In the last case the lowest is -0.1, so the zeros do not count: two 0.3 and
// one -0.1 make 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeakAndClipCounts,
    testing::Values(CountCase{{0.5, -0.25, 1.5, -1.0, -2.0}, 2, 2},
                    CountCase{{0.25, 0.5, 0.5}, 2, 0},      // the two 0.5, lowest is 0.0
                    CountCase{{0.0, 0.5, 0.0, 0.25}, 3, 0}, // 0.5 and both zeros
                    CountCase{std::vector<double>(1000, 0.0), 1000, 0},
                    CountCase{{-0.0, 0.0, -0.0}, 3, 0}, // -0.0 reaches level 0.0 too
                    CountCase{{1.0, -1.0, 1.0000001, -1.0000001}, 2, 2},
                    CountCase{{std::nan(""), 0.3, std::nan("")}, 1, 0},
                    CountCase{{0.0, 0.0, 0.3, 0.3, -0.1, 0.0}, 3, 0}));

// The report gathers every figure in one pass; each must be bit for bit what its
// measure gives alone, and adding the sound in blocks must not change anything.
TEST(StatsSummary, EqualsTheLiteralMeasuresBitForBit) {
    std::vector<std::vector<double>> inputs = {fixtures::adversarialValues()};
    std::vector<double> noisy = fixtures::values(fixtures::noise(10007, 3));
    for (std::size_t i = 0; i < noisy.size(); i += 97)
        noisy[i] = i % 2 ? -0.0 : noisy[i] * 1e-310;
    inputs.push_back(noisy);
    inputs.push_back({-0.5, -0.25, -0.5});
    inputs.push_back({0.0});
    // Ties for both extremes spread over many blocks, a block of NaN, blocks of signed
    // zeros only, and an extreme that first appears late.
    std::vector<double> ties(7 * 2048 + 5, 0.0);
    // These values stay within -0.375 to 0.375, so the 0.75 and -0.5 planted below are the sole
    // extremes: four highest and two lowest, a peak count of 6.
    for (std::size_t i = 0; i < ties.size(); ++i)
        ties[i] = i < 2048 ? -0.0 : (i < 4096 ? std::nan("") : double(i % 13) / 16.0 - 0.375);
    ties[5000] = ties[9000] = ties[14000] = 0.75;
    ties[6000] = ties[12000] = -0.5;
    ties.back() = 0.75;
    inputs.push_back(ties);

    for (const auto& v : inputs) {
        const Samples x = samples(v);
        // The levels alone and the mean alone, of all samples, and of the finite ones as
        // if the others were not there.
        std::vector<double> finite;
        std::copy_if(v.begin(), v.end(), std::back_inserter(finite),
                     [](double e) { return std::isfinite(e); });
        // Summarizing a copy without NaN and infinities gives the expected result for the calls
        // below whose last argument is true.
        const StatsSummary ofFinite = summarize(samples(finite));
        StatsSummary levels, finiteLevels, mean, finiteMean;
        for (std::size_t at = 0; at < x.size(); at += 999) {
            const std::size_t n = std::min<std::size_t>(999, x.size() - at);
            levels.addLevels(x.data() + at, n, false);
            finiteLevels.addLevels(x.data() + at, n, true);
            mean.addToMean(x.data() + at, n, 1, false);
            finiteMean.addToMean(x.data() + at, n, 1, true);
        }
        // Comparing bits lets a NaN mean match, which a plain comparison of doubles never would,
        // and tells -0.0 from 0.0.
        EXPECT_EQ(bits(mean.dcOffset()), bits(reference::dcOffset(x)));
        EXPECT_EQ(bits(finiteMean.dcOffset()), bits(ofFinite.dcOffset()));
        EXPECT_EQ(bits(levels.highest), bits(reference::maxSample(x)));
        EXPECT_EQ(bits(levels.lowest), bits(reference::minSample(x)));
        EXPECT_EQ(bits(finiteLevels.highest), bits(ofFinite.highest));
        EXPECT_EQ(bits(finiteLevels.lowest), bits(ofFinite.lowest));

        StatsSummary blocks;
        // The last block may be short: 10007 samples make ten blocks of 1000 and one of 7. The
        // running sums must carry on across blocks, as adding up subtotals could round
        // differently.
        for (std::size_t at = 0; at < x.size(); at += 1000)
            blocks.add(x.data() + at, std::min<std::size_t>(1000, x.size() - at));
        for (const StatsSummary& s : {summarize(x), blocks}) {
            EXPECT_EQ(bits(s.dcOffset()), bits(reference::dcOffset(x)));
            EXPECT_EQ(bits(s.lowest), bits(reference::minSample(x)));
            EXPECT_EQ(bits(s.highest), bits(reference::maxSample(x)));
            EXPECT_EQ(bits(s.peakdB()), bits(reference::peakdB(x)));
            EXPECT_EQ(bits(s.rms()), bits(reference::rmsAmplitude(x)));

            const double hi = reference::maxSample(x), lo = reference::minSample(x);
            std::int64_t peaks = 0, clipped = 0;
            // Counting here is a second pass, made once both extremes are known; a one-pass count
            // has to drop earlier ties when a further extreme appears. NaN fails all four
            // comparisons, so it is neither a peak nor clipped.
            for (double e : x) {
                peaks += e >= hi || e <= lo;
                clipped += e > 1.0 || e < -1.0;
            }
            EXPECT_EQ(s.peakCount(), peaks);
            EXPECT_EQ(s.clipped(), clipped);
        }
    }
}

} // namespace
