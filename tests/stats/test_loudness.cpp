#include "stats/loudness.h"

#include "fixtures.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A stretch of a test signal: every channel's sine at `dbfs` (its peak), for `seconds`.
struct Tone {
    double dbfs, seconds;
};

// EBU Tech 3341's and 3342's signals: 1 kHz sines in stretches, the same on every channel
// but where `channelDb` sets a channel's own level (added to each stretch's).
std::vector<double> tones(const std::vector<Tone>& stretches, int rate, std::size_t channels,
                          const std::vector<double>& channelDb = {}) {
    std::vector<double> frames;
    std::uint64_t n = 0;
    for (const Tone& tone : stretches) {
        const auto count = std::uint64_t(std::llround(tone.seconds * rate));
        for (std::uint64_t i = 0; i < count; ++i, ++n) {
            const double s = std::sin(2 * kPi * 1000.0 * double(n) / rate);
            for (std::size_t c = 0; c < channels; ++c)
                frames.push_back(
                    std::pow(10.0, (tone.dbfs + (channelDb.empty() ? 0 : channelDb[c])) / 20) * s);
        }
    }
    return frames;
}

Loudness measure(const std::vector<double>& frames, int rate, std::size_t channels,
                 std::optional<std::uint32_t> mask = std::nullopt, bool dualMono = false,
                 std::size_t lanes = 0) {
    LoudnessMeter meter(channels, unsigned(rate), bs1770Channels(channels, mask, dualMono), lanes);
    // In uneven blocks, as files are read.
    for (std::size_t at = 0; at < frames.size() / channels;) {
        const std::size_t count = std::min<std::size_t>(7919, frames.size() / channels - at);
        meter.add(frames.data() + at * channels, count);
        at += count;
    }
    return meter.finish();
}

double db(double linear) { return 20 * std::log10(linear); }

// The loudness range as EBU Tech 3342 of 2016 defines it, from one libebur128 meter asked
// for its short-term loudness after every 100 ms of the sound.
double rangeEvery100ms(const std::vector<double>& frames, int rate, std::size_t channels) {
    ebur128_state* meter = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_S);
    std::vector<double> lufs;
    const std::size_t count = frames.size() / channels, tenth = std::size_t(rate / 10);
    for (std::size_t at = 0; at + tenth <= count; at += tenth) {
        ebur128_add_frames_double(meter, frames.data() + at * channels, tenth);
        double st = 0;
        if (at + tenth >= 30 * tenth && ebur128_loudness_shortterm(meter, &st) == EBUR128_SUCCESS)
            lufs.push_back(st);
    }
    ebur128_destroy(&meter);
    const auto energy = [](double l) { return std::pow(10.0, (l + 0.691) / 10); };
    double sum = 0;
    std::size_t above = 0;
    for (const double l : lufs)
        if (l >= -70)
            sum += energy(l), ++above;
    const double relative = -0.691 + 10 * std::log10(sum / double(above)) - 20;
    std::vector<double> kept;
    for (const double l : lufs)
        if (l >= -70 && l >= relative)
            kept.push_back(l);
    std::sort(kept.begin(), kept.end());
    const auto at = [&](double p) { return kept[std::size_t(std::lround((kept.size() - 1) * p))]; };
    return at(0.95) - at(0.10);
}

class AtEachRate : public testing::TestWithParam<int> {};

// Tech 3341, cases 1 to 5 (stereo) and 6 (five channels: the centre 4 dB above the
// fronts, the surrounds 2 dB below), read within 0.1 LU.
TEST_P(AtEachRate, IntegratedLoudnessOfTech3341) {
    const int rate = GetParam();
    const struct {
        std::vector<Tone> tones;
        double expected;
    } cases[] = {
        {{{-23, 20}}, -23},
        {{{-33, 20}}, -33},
        {{{-36, 10}, {-23, 60}, {-36, 10}}, -23},
        {{{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23},
        {{{-26, 20}, {-20, 20.1}, {-26, 20}}, -23},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(measure(tones(c.tones, rate, 2), rate, 2).integrated, c.expected, 0.1)
            << c.tones.size() << " stretches";
    const std::vector<double> five = tones({{-28, 20}}, rate, 5, {0, 0, 4, -2, -2});
    EXPECT_NEAR(measure(five, rate, 5).integrated, -23, 0.1);
}

// Tech 3341, cases 9 and 12: tone bursts whose short-term (and momentary) loudness stays
// at -23 LUFS, so that its highest is -23.
TEST_P(AtEachRate, HighestShortTermAndMomentaryOfTech3341) {
    const int rate = GetParam();
    std::vector<Tone> shortTerm, momentary;
    for (int i = 0; i < 20; ++i) {
        shortTerm.insert(shortTerm.end(), {{-20, 1.34}, {-30, 1.66}});
        momentary.insert(momentary.end(), {{-20, 0.18}, {-30, 0.22}});
    }
    EXPECT_NEAR(measure(tones(shortTerm, rate, 2), rate, 2).shortTermMax, -23, 0.1);
    EXPECT_NEAR(measure(tones(momentary, rate, 2), rate, 2).momentaryMax, -23, 0.1);
}

// Tech 3342, cases 1 to 4: the loudness range of tone steps, within 1 LU.
TEST_P(AtEachRate, LoudnessRangeOfTech3342) {
    const int rate = GetParam();
    const struct {
        std::vector<Tone> tones;
        double expected;
    } cases[] = {
        {{{-20, 20}, {-30, 20}}, 10},
        {{{-20, 20}, {-15, 20}}, 5},
        {{{-40, 20}, {-20, 20}}, 20},
        {{{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}}, 15},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(measure(tones(c.tones, rate, 2), rate, 2).range, c.expected, 1)
            << c.expected << " LU";
}

// The range is that of the short-term loudness every 100 ms, as Tech 3342 has asked since
// 2016, not every second: 3 s of a tone 10 dB above the 3 s after it spans 7.07 LU of
// short-term values, where the four a second apart span the whole 10; a steady tone has
// none, however few values it has.
TEST_P(AtEachRate, LoudnessRangeOfShortTermsEveryTenthOfASecond) {
    const int rate = GetParam();
    const std::vector<double> step = tones({{-20, 3}, {-30, 3}}, rate, 2);
    // At t s (3..6), the window holds 6 - t s of the louder tone: of the 31 values, the
    // 10th percentile is at 5.7 s, the 95th at 3.1 s.
    const auto loudnessAt = [](double t) {
        return 10 * std::log10((6 - t) / 3 * 10 + (t - 3) / 3);
    };
    EXPECT_NEAR(measure(step, rate, 2).range, loudnessAt(3.1) - loudnessAt(5.7), 0.05);
    EXPECT_NEAR(measure(step, rate, 2).range, rangeEvery100ms(step, rate, 2), 1e-6);
    EXPECT_NEAR(measure(tones({{-23, 3.2}}, rate, 2), rate, 2).range, 0, 0.01);
}

// Tech 3341, cases 15 to 19: sines at a quarter, a sixth and an eighth of the rate whose
// samples fall short of their peaks by their phase; true peak within +0.2 / -0.4 dB. Each
// fades in over 20 ms: a tone that starts at full level is a step, on which any
// oversampling filter rings (libebur128's by 0.65 dB at an eighth of the rate).
TEST_P(AtEachRate, TruePeakOfTech3341) {
    const int rate = GetParam();
    const struct {
        int samplesPerPeriod;
        double phaseDegrees, peakDb;
    } cases[] = {{4, 0, -6}, {4, 45, -6}, {6, 60, -6}, {8, 67.5, -6}, {4, 45, 3}};
    for (const auto& c : cases) {
        std::vector<double> frames;
        const int fade = rate / 50;
        for (int i = 0; i < 2 * rate; ++i) {
            const double x =
                std::pow(10.0, c.peakDb / 20) * std::min(1.0, double(i) / fade) *
                std::sin(2 * kPi * i / c.samplesPerPeriod + c.phaseDegrees * kPi / 180);
            frames.insert(frames.end(), {x, x});
        }
        const Loudness l = measure(frames, rate, 2);
        EXPECT_LE(db(l.truePeak), c.peakDb + 0.2) << c.samplesPerPeriod << " " << c.phaseDegrees;
        EXPECT_GE(db(l.truePeak), c.peakDb - 0.4) << c.samplesPerPeriod << " " << c.phaseDegrees;
        EXPECT_LE(l.samplePeak, l.truePeak);
    }
}

INSTANTIATE_TEST_SUITE_P(Loudness, AtEachRate, testing::Values(44100, 48000, 96000));

// The channels' weights: a 5.1 file's low-frequency channel is left out, its surrounds
// weigh 1.41, whether it says so by its mask or by its count; a mono programme counts
// once, or twice as dual mono (3 dB louder).
TEST(Loudness, ChannelsAreWeightedAsBs1770WeighsThem) {
    const int rate = 48000;
    const std::vector<double> withLfe = tones({{-28, 10}}, rate, 6, {0, 0, 4, 10, -2, -2});
    EXPECT_NEAR(measure(withLfe, rate, 6).integrated, -23, 0.1);
    EXPECT_NEAR(measure(withLfe, rate, 6, 0x3F).integrated, -23, 0.1);
    // The same channels named by another mask: the fourth a front speaker, counted.
    EXPECT_GT(measure(withLfe, rate, 6, 0x637).integrated, -20);
    const std::vector<double> mono = tones({{-20, 10}}, rate, 1);
    const double once = measure(mono, rate, 1).integrated;
    EXPECT_NEAR(measure(mono, rate, 1, std::nullopt, true).integrated - once, 3.01, 0.01);
}

// The programme's meter and the channels' peak meters running apart, each channel's
// second in one stretch or cut in several (down to stretches shorter than the samples
// their interpolators reach back to), give the figures of one libebur128 meter fed the
// whole sound, bit for bit, at each of its true peaks' oversampling factors (4, 2, 1);
// samples that are not finite numbers are measured as silence and counted.
TEST(Loudness, SplitMetersGiveOneMetersFigures) {
    const std::size_t channels = 3;
    for (const int rate : {44100, 96000, 192000})
        for (const std::size_t lanes : {1, 5, 400}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(lanes) + " lanes");
            const Samples noise = fixtures::noise(std::size_t(rate) * 4 * channels + 3 * 1000, 11);
            const std::vector<double> frames(noise.begin(), noise.end());
            const Loudness split = measure(frames, rate, channels, std::nullopt, false, lanes);

            ebur128_state* one =
                ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
            ebur128_add_frames_double(one, frames.data(), frames.size() / channels);
            double integrated = 0;
            ebur128_loudness_global(one, &integrated);
            EXPECT_EQ(split.integrated, integrated);
            EXPECT_NEAR(split.range, rangeEvery100ms(frames, rate, channels), 1e-9);
            for (std::size_t c = 0; c < channels; ++c) {
                double truePeak = 0, samplePeak = 0;
                ebur128_true_peak(one, unsigned(c), &truePeak);
                ebur128_sample_peak(one, unsigned(c), &samplePeak);
                EXPECT_EQ(split.channels[c].truePeak, truePeak) << c;
                EXPECT_EQ(split.channels[c].samplePeak, samplePeak) << c;
            }
            ebur128_destroy(&one);
            EXPECT_EQ(split.frames, frames.size() / channels);
            EXPECT_EQ(split.nonFinite, 0u);
        }

    // Sounds shorter than the outputs summed side by side, and than the interpolator's
    // reach: bit for bit too.
    for (const std::size_t frames : {1, 5, 13, 70}) {
        const Samples few = fixtures::noise(frames, 4);
        const std::vector<double> sound(few.begin(), few.end());
        ebur128_state* one = ebur128_init(1, 44100, EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_double(one, sound.data(), frames);
        double truePeak = 0;
        ebur128_true_peak(one, 0, &truePeak);
        ebur128_destroy(&one);
        EXPECT_EQ(measure(sound, 44100, 1).truePeak, truePeak) << frames << " frames";
    }

    const int rate = 44100;
    const Samples noise = fixtures::noise(std::size_t(rate) * 4 * channels, 11);
    const std::vector<double> frames(noise.begin(), noise.end());
    std::vector<double> holed = frames, silenced = frames;
    holed[10] = NAN, holed[500] = INFINITY;
    silenced[10] = silenced[500] = 0;
    const Loudness withHoles = measure(holed, rate, channels);
    EXPECT_EQ(withHoles.nonFinite, 2u);
    EXPECT_EQ(withHoles.integrated, measure(silenced, rate, channels).integrated);
}

// The blocks a meter keeps, gated on their own, give libebur128's integrated loudness;
// several sounds' blocks gated together give its loudness of them as one programme (the
// album's, as ebur128_loudness_global_multiple has it).
TEST(Loudness, BlocksGatedTogetherGiveAnAlbumsLoudness) {
    const int rate = 48000;
    const std::vector<double> first = tones({{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}}, rate, 2),
                              second = tones({{-30, 30}, {-18, 5}}, rate, 2);
    std::vector<const std::vector<double>*> blocks;
    std::vector<Loudness> each;
    std::vector<ebur128_state*> states;
    for (const std::vector<double>* sound : {&first, &second}) {
        LoudnessMeter meter(2, rate, bs1770Channels(2, std::nullopt, false), 0, true);
        meter.add(sound->data(), sound->size() / 2);
        each.push_back(meter.finish());
        states.push_back(ebur128_init(2, rate, EBUR128_MODE_I));
        ebur128_add_frames_double(states.back(), sound->data(), sound->size() / 2);
    }
    for (const Loudness& l : each) {
        EXPECT_NEAR(gatedLoudness({&l.blockEnergies}), l.integrated, 1e-9);
        blocks.push_back(&l.blockEnergies);
    }
    double album = 0;
    ebur128_loudness_global_multiple(states.data(), states.size(), &album);
    EXPECT_NEAR(gatedLoudness(blocks), album, 1e-9);
    for (ebur128_state* state : states)
        ebur128_destroy(&state);
    EXPECT_TRUE(gatedLoudness({}) < 0 && std::isinf(gatedLoudness({})));
}

// At a rate that is not a multiple of 10 Hz, whose 100 ms are no whole number of frames,
// the meter still steps through the sound (it once stood still at 11025 Hz).
TEST(Loudness, RatesOfNoWholeTenthOfASecond) {
    for (const int rate : {11025, 7999}) {
        const Loudness l = measure(tones({{-23, 10}}, rate, 2), rate, 2);
        EXPECT_NEAR(l.integrated, -23, 0.1) << rate;
        EXPECT_NEAR(l.shortTermMax, -23, 0.1) << rate;
    }
}

// Too short for a gated block, a short-term window or a momentary one: minus infinity.
TEST(Loudness, TooShortOrTooQuietHasNoLoudness) {
    const Loudness brief = measure(tones({{-20, 0.3}}, 48000, 2), 48000, 2);
    EXPECT_TRUE(std::isinf(brief.integrated) && brief.integrated < 0);
    EXPECT_TRUE(std::isinf(brief.momentaryMax) && brief.shortTermMax < 0);
    const Loudness quiet = measure(tones({{-90, 5}}, 48000, 2), 48000, 2);
    EXPECT_TRUE(std::isinf(quiet.integrated) && quiet.integrated < 0);
    EXPECT_FALSE(std::isinf(quiet.momentaryMax));
}

} // namespace
