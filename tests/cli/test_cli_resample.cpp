#include "effects/effect_list.h"
#include "sound_file/saving.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

using cli_runner::cli;
using cli_runner::Outcome;

namespace {

constexpr double kPi = 3.14159265358979323846;

class CliResample : public testing::Test {
  protected:
    fixtures::TempDir dir_;
};

// One channel of interleaved frames.
std::vector<double> channelOf(const std::vector<double>& frames, int channels, int c) {
    std::vector<double> x;
    for (std::size_t i = std::size_t(c); i < frames.size(); i += std::size_t(channels))
        x.push_back(frames[i]);
    return x;
}

// The effect's run over one channel held whole, as the engine's runs make each channel.
std::vector<double> run(const EffectHandler& effect, const EffectSettings& settings,
                        const std::vector<double>& x, int rate) {
    const auto r = effect.start(x.size(), rate, settings, nullptr);
    const Samples in(x.begin(), x.end());
    MemorySource source(in);
    std::vector<double> y(std::size_t(r->length()));
    r->flow(0, y.size(), y.data(), source);
    return y;
}

// From a file of one to eight channels: the result has the new rate and the frames of
// the duration, each channel the bits of the effect's run on that channel alone, to a
// file and to standard output.
TEST_F(CliResample, EachChannelIsResampledToTheNewRate) {
    for (const int channels : {1, 2, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const Samples noise = fixtures::noise(std::size_t(channels) * 30001, unsigned(channels));
        const std::vector<double> frames(noise.begin(), noise.end());
        const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
        ASSERT_TRUE(
            fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, channels, 96000, frames));
        const Outcome r = cli({"apply", "resample", "--rate", "44100", QString::fromStdString(in),
                               QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const Outcome piped = cli_runner::shell(
            "\"$0\" apply resample --rate 44100 \"$1\" - > \"$2\"",
            {QString::fromStdString(in), QString::fromStdString(dir_.file("piped.wav"))});
        ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
        EffectSettings settings;
        settings.resampleRate = 44100;
        for (const std::string& result : {out, dir_.file("piped.wav")}) {
            SF_INFO info{};
            const std::vector<double> written = fixtures::framesOf(result, info);
            EXPECT_EQ(info.samplerate, 44100);
            EXPECT_EQ(info.channels, channels);
            EXPECT_EQ(info.frames, std::llround(30001.0 * 44100 / 96000));
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(channelOf(written, channels, c),
                          run(resampleEffect, settings, channelOf(frames, channels, c), 96000))
                    << "channel " << c;
        }
    }
    EXPECT_EQ(
        cli({"apply", "resample", dir_.file("in.wav").c_str(), dir_.file("x.wav").c_str()}).status,
        2);
}

// Change speed by 1.1 of a 23 kHz tone at 48 kHz: its arithmetic, as the window has it,
// folds the 25.3 kHz it becomes back below the Nyquist frequency; with --quality the same
// speed through libsoxr leaves it at -140 dB or below. Both keep the length of the speed.
TEST_F(CliResample, SpeedWithAQualityLeavesNoAlias) {
    std::vector<double> x(96000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(2 * kPi * 23000.0 * double(i) / 48000);
    const std::string in = dir_.file("tone.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 48000, x));
    const auto middleDb = [](const std::vector<double>& y) {
        double sum = 0;
        for (std::size_t i = y.size() / 4; i < 3 * y.size() / 4; ++i)
            sum += y[i] * y[i];
        return 10 * std::log10(sum / double(y.size() / 2));
    };
    for (const bool quality : {false, true}) {
        const std::string out = dir_.file(quality ? "soxr.wav" : "plain.wav");
        QStringList args{"apply", "speed", "--rate", "1.1"};
        if (quality)
            args << "--quality"
                 << "4";
        const Outcome r = cli(args << QString::fromStdString(in) << QString::fromStdString(out));
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        SF_INFO info{};
        const std::vector<double> y = fixtures::framesOf(out, info);
        EXPECT_EQ(info.samplerate, 48000);
        EXPECT_EQ(info.frames, sf_count_t(96000 / 1.1));
        if (quality)
            EXPECT_LE(middleDb(y), -140);
        else
            EXPECT_GT(middleDb(y), -20);
    }
}

// A Broadcast WAV file's time reference counts samples since midnight at the file's own
// rate: the resampled file counts the same moment at its new rate; its cue points keep
// their times too.
TEST_F(CliResample, TimesAreCountedAtTheNewRate) {
    std::string bext(602, '\0');
    const std::uint64_t midnightPlusAnHour = 3600ull * 48000;
    for (int i = 0; i < 8; ++i)
        bext[338 + std::size_t(i)] = char((midnightPlusAnHour >> (8 * i)) & 0xFF);
    wavfx::Metadata metadata;
    metadata.broadcast = wavfx::BroadcastInfo::fromChunk(bext);
    metadata.cues = {{1, 24000, "half a second"}};
    SF_INFO info{};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    info.channels = 1;
    info.samplerate = 48000;
    const std::string in = dir_.file("bwf.wav"), out = dir_.file("out.wav");
    const Samples noise = fixtures::noise(48000, 2);
    const std::unique_ptr<wavfx::Writer> writer = wavfx::openWriter(
        in, info, noise.size(), {}, wavfx::Existing::Replace, false, std::nullopt, metadata);
    ASSERT_TRUE(writer->write(noise.data(), noise.size()));
    ASSERT_EQ(writer->commit(), "");
    ASSERT_EQ(cli({"apply", "resample", "--rate", "44100", QString::fromStdString(in),
                   QString::fromStdString(out)})
                  .status,
              0);
    const QString report = cli({"info", QString::fromStdString(out)}).out;
    EXPECT_TRUE(
        report.contains("Broadcast WAV time reference: " + QString::number(3600ull * 44100) + "\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("cue point 1 at frame 22050: half a second"))
        << report.toStdString();
}

} // namespace

namespace {

// --dither: TPDF dither at the result's last bit before rounding. A level a quarter of a
// step above 0 rounds to 0 everywhere without it; with it the steps taken are -1, 0 and 1
// and their mean is the quarter step; the same seed gives the same bits, another seed
// others; a float result is not dithered.
TEST_F(CliResample, DitherIsTpdfAtTheLastBit) {
    const double step = 1.0 / 32768;
    const std::string in = dir_.file("quarter.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100,
                                     std::vector<double>(200000, 0.25 * step)));
    const auto apply = [&](const QStringList& options, const std::string& out) {
        const Outcome r = cli(QStringList{"apply", "reverse"} + options +
                              QStringList{QString::fromStdString(in), QString::fromStdString(out)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return fixtures::bytesOf(out);
    };
    const QStringList pcm16{"--encoding", "pcm16"};
    apply(pcm16, dir_.file("plain.wav"));
    SF_INFO info{};
    const std::vector<double> plain = fixtures::framesOf(dir_.file("plain.wav"), info);
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](double x) { return x == 0.0; }));

    const std::string seeded =
        apply(pcm16 + QStringList{"--dither", "--seed", "7"}, dir_.file("a.wav"));
    const std::vector<double> dithered = fixtures::framesOf(dir_.file("a.wav"), info);
    double sum = 0;
    for (const double x : dithered) {
        const double steps = x / step;
        EXPECT_TRUE(steps == -1 || steps == 0 || steps == 1) << steps;
        sum += steps;
    }
    EXPECT_NEAR(sum / double(dithered.size()), 0.25, 0.01);
    EXPECT_EQ(apply(pcm16 + QStringList{"--dither", "--seed", "7"}, dir_.file("b.wav")), seeded);
    EXPECT_NE(apply(pcm16 + QStringList{"--dither", "--seed", "8"}, dir_.file("c.wav")), seeded);
    EXPECT_EQ(apply({"--dither"}, dir_.file("float.wav")), apply({}, dir_.file("float2.wav")));
    EXPECT_EQ(cli({"apply", "reverse", "--seed", "7", QString::fromStdString(in),
                   QString::fromStdString(dir_.file("x.wav"))})
                  .status,
              2);
}

} // namespace
