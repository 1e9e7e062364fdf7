#include "effects/effects.h"
#include "sound_file/loading.h"
#include "sound_file/saving.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using fixtures::bits;
using namespace cli_runner;

namespace {

class Cli : public testing::Test {
  protected:
    void SetUp() override {
        input_ = dir_.file("in-22050-2-16.wav");
        std::vector<double> frames;
        const Samples noise = fixtures::noise(2 * 3000, 11);
        for (double x : noise)
            frames.push_back(std::round(x * 30000) / 32768.0);
        frames[10] = 0.999;
        ASSERT_TRUE(
            fixtures::writeSound(input_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, frames));
        asRead_ = wavfx::loadSound(input_).samples;
    }
    QString in() const { return QString::fromStdString(input_); }
    QString file(const char* name) const { return QString::fromStdString(dir_.file(name)); }

    fixtures::TempDir dir_;
    std::string input_;
    Samples asRead_;
};

TEST_F(Cli, HelpAndVersion) {
    Outcome r = cli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("Usage:"));
    EXPECT_TRUE(r.out.contains("128+N when ended by signal N")) << r.out.toStdString();
    // After an effect, its own usage: what it does and its options, not the others'.
    r = cli({"apply", "normalize", "echo", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: wavfx-cli apply ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("--delay MS")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("--db")) << r.out.toStdString();
    r = cli({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("wavfx-cli ")) << r.out.toStdString();
}

TEST_F(Cli, UsageErrorsExitWithTwoAndAHint) {
    for (const QStringList& args : {QStringList{}, QStringList{"play", "x"},
                                    QStringList{"apply", "speed", "--rate", "4", "a", "b"}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("Try 'wavfx-cli --help'")) << r.err.toStdString();
    }
}

TEST_F(Cli, InfoPrintsTheFileInformationLines) {
    const Outcome r = cli({"info", in()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The window's twelve lines, then this file's format in libsndfile's words, for a
    // legend that names WAV's codes alone.
    EXPECT_EQ(lines(r.out), sfInfoLines(wavfx::loadSound(input_).info) +
                                QStringList{"this file: WAV (Microsoft), Signed 16 bit PCM"});
    EXPECT_EQ(lines(r.out)[1], "SF_INFO format 10002 hex ");
}

// The text reports read the same in every locale: counts grouped by commas.
TEST_F(Cli, ReportsDoNotDependOnTheLocale) {
    const Outcome c = cli({"info", in()});
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(lines(c.out)[0], "SF_INFO frames 3,000");
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "en_US.UTF-8"}) {
        const Outcome r =
            shell("LC_ALL=" + QString(locale) + " exec \"$0\" \"$@\"", {"info", in()});
        EXPECT_EQ(r.out, c.out) << locale;
        const Outcome s =
            shell("LC_ALL=" + QString(locale) + " exec \"$0\" \"$@\"", {"stats", in()});
        EXPECT_EQ(s.out, cli({"stats", in()}).out) << locale;
    }
}

// The nine lines of the samples as the window reads them (the channels mixed), then the
// same lines of each channel, indented under its number.
QStringList statsOfEach(const Samples& mixed, const std::vector<Samples>& channels) {
    QStringList expected = statsLines(summarize(mixed));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        expected << QString("Channel %1:").arg(c + 1);
        for (const QString& line : statsLines(summarize(channels[c])))
            expected << "  " + line;
    }
    return expected;
}

// Each channel of interleaved frames, as read.
std::vector<Samples> channelsOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<double> x(std::size_t(info.frames * info.channels));
    sf_readf_double(file, x.data(), info.frames);
    sf_close(file);
    std::vector<Samples> channels(std::size_t(info.channels));
    for (std::size_t i = 0; i < x.size(); ++i)
        channels[i % channels.size()].push_back(x[i]);
    return channels;
}

TEST_F(Cli, StatsPrintsTheReportOfTheSamplesAsRead) {
    Outcome r = cli({"stats", in()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out), statsOfEach(asRead_, channelsOf(input_)));

    r = cli({"stats", "--json", in()});
    EXPECT_EQ(r.status, 0);
    const StatsSummary s = summarize(asRead_);
    EXPECT_TRUE(r.out.startsWith("{\"file\":\"" + in() + "\",\"samples\":3000,\"seconds\":"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString("\"max_level\":%1,").arg(s.highest, 0, 'g', 17)));
    EXPECT_TRUE(r.out.contains(QString("\"peak_count\":%1,").arg(s.peakCount())));
}

// Channels in antiphase beyond full scale mix to silence: the mixed lines show no peak
// and no clipping, each channel's own show both, in text and in JSON.
TEST_F(Cli, StatsOfEachChannelShowWhatTheMixHides) {
    const std::string path = dir_.file("antiphase.wav");
    std::vector<double> frames;
    for (int i = 0; i < 1000; ++i) {
        const double x = 1.2 * std::sin(i * 0.05);
        frames.push_back(x);
        frames.push_back(-x);
    }
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, frames));
    const std::vector<Samples> channels = channelsOf(path);
    const Samples mixed = wavfx::loadSound(path).samples;
    Outcome r = cli({"stats", QString::fromStdString(path)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.out), statsOfEach(mixed, channels));
    EXPECT_TRUE(r.out.contains("\nPeak Level dB: -inf\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nClipped samples: 0\n")) << r.out.toStdString();

    r = cli({"stats", "--json", QString::fromStdString(path)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(report["clipped"].toInt(), 0);
    const QJsonArray each = report["each_channel"].toArray();
    ASSERT_EQ(each.size(), 2);
    for (int c = 0; c < 2; ++c) {
        const StatsSummary s = summarize(channels[std::size_t(c)]);
        const QJsonObject channel = each[c].toObject();
        EXPECT_GT(channel["clipped"].toInt(), 0);
        EXPECT_EQ(channel["clipped"].toInt(), s.clipped());
        EXPECT_EQ(channel["peak_count"].toInt(), s.peakCount());
        EXPECT_EQ(bits(channel["dc_offset"].toDouble()), bits(s.dcOffset()));
        EXPECT_EQ(bits(channel["min_level"].toDouble()), bits(s.lowest));
        EXPECT_EQ(bits(channel["max_level"].toDouble()), bits(s.highest));
        EXPECT_EQ(bits(channel["peak_db"].toDouble()), bits(s.peakdB()));
        EXPECT_EQ(bits(channel["rms"].toDouble()), bits(s.rms()));
    }
}

// NaN and the infinities are null, and "not_finite" says which each was.
TEST_F(Cli, StatsOfAnEmptyFileGivesNullForNaNAndSignedInfinities) {
    const std::string empty = dir_.file("empty.wav");
    ASSERT_EQ(wavfx::saveWindowFile(empty, Samples()), "");
    const Outcome r = cli({"stats", "--json", QString::fromStdString(empty)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "{\"file\":\"" + QString::fromStdString(empty) +
            "\",\"samples\":0,\"seconds\":0,\"seconds_rate\":44100,\"dc_offset\":null,"
            "\"min_level\":0,\"max_level\":0,\"peak_db\":null,\"rms\":null,\"peak_count\":0,"
            "\"clipped\":0,\"not_finite\":{\"dc_offset\":\"nan\",\"peak_db\":\"-inf\",\"rms\":"
            "\"nan\"},\"sample_rate\":44100,\"channels\":1,\"each_channel\":[{\"dc_offset\":null,"
            "\"min_level\":0,\"max_level\":0,\"peak_db\":null,\"rms\":null,\"peak_count\":0,"
            "\"clipped\":0,\"not_finite\":{\"dc_offset\":\"nan\",\"peak_db\":\"-inf\",\"rms\":"
            "\"nan\"}}]}\n");
}

struct ApplyCase {
    QStringList args;
    std::function<Samples(const Samples&)> effect;
};

// --as-window: the window's result, in the window's format.
TEST_F(Cli, ApplyWritesTheEffectOfTheSamplesAsRead) {
    const std::vector<ApplyCase> cases = {
        {{"remove-dc"}, [](const Samples& x) { return removeDc(x); }},
        {{"normalize", "--db", "-3"}, [](const Samples& x) { return normalize(x, -3.0); }},
        {{"amplify"}, [](const Samples& x) { return amplify(x, 0.5); }},
        {{"amplify", "--peak", "0.9"}, [](const Samples& x) { return amplify(x, 0.9); }},
        {{"reverse"}, [](const Samples& x) { return reverse(x); }},
        {{"echo"}, [](const Samples& x) { return echo(x, {}); }},
        {{"echo", "--count=1", "--delay=10", "--damp=0.3"},
         [](const Samples& x) {
             return echo(x, {1, 10.0, 0.3});
         }},
        {{"speed", "--rate", "1.5"}, [](const Samples& x) { return changeSpeed(x, 1.5); }},
        {{"speed", "--rate", "0"}, [](const Samples& x) { return changeSpeed(x, 0.0); }},
        {{"snips", "--length", "60", "--reps", "3", "--seed", "99"},
         [](const Samples& x) {
             return randomSnips(x, {60, 3}, seededRandomInt(99));
         }},
    };
    for (const ApplyCase& c : cases) {
        const QString out = file("out.wav");
        const Outcome r =
            cli(QStringList{"apply"} + c.args + QStringList{"--as-window", in(), out});
        ASSERT_EQ(r.status, 0) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        const wavfx::ReadResult saved = wavfx::loadSound(out.toStdString());
        const Samples expected = c.effect(asRead_);
        EXPECT_EQ(saved.info.format, 0x10007);
        EXPECT_EQ(saved.info.samplerate, 44100);
        ASSERT_EQ(saved.samples.size(), expected.size()) << c.args.join(' ').toStdString();
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bits(saved.samples[i]), bits(expected[i])) << c.args.join(' ').toStdString();
    }
}

// wavfx-cli feeds each effect from the file a block at a time (forwards through a
// sliding window, backwards by seeking, or from the whole sound for Random snips); the
// window runs the same effect over the sound in memory. Over every encoding and channel
// count, many blocks with a partial last one, odd values and silence, both must give
// the same bits.
// --as-window: the streamed effects give the window's bits on the samples as read.
TEST_F(Cli, StreamedEffectsGiveTheBitsOfTheWholeSound) {
    struct Input {
        std::string name;
        int format;
        int channels;
        std::vector<double> frames; // interleaved
    };
    auto noiseOf = [](std::size_t n, std::uint32_t seed) {
        const Samples s = fixtures::noise(n, seed);
        return std::vector<double>(s.begin(), s.end());
    };
    std::vector<double> odd = fixtures::adversarialValues();
    std::vector<double> x;
    while (x.size() < 150000)
        x.insert(x.end(), odd.begin(), odd.end());
    x.resize(150000);
    std::vector<double> silence(70000, 0.0);
    silence[5] = -0.0;
    const std::vector<Input> inputs = {
        {"odd-1-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, x},
        {"silence-1-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, silence},
        // Longer than Echo's window at its longest delay, so the window slides; 22 blocks
        // of 64 Ki frames and a partial one.
        {"long-1-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, noiseOf(1500001, 5)},
        {"mono-1-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, noiseOf(100003, 6)},
        {"stereo-2-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, noiseOf(2 * 70001, 7)},
        {"three-3-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, noiseOf(3 * 90001, 8)},
        {"mono-1-16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, noiseOf(140001, 9)},
    };
    const std::vector<ApplyCase> cases = {
        {{"remove-dc"}, [](const Samples& s) { return removeDc(s); }},
        {{"normalize", "--db", "-1"}, [](const Samples& s) { return normalize(s, -1.0); }},
        {{"amplify", "--peak", "0.8"}, [](const Samples& s) { return amplify(s, 0.8); }},
        {{"reverse"}, [](const Samples& s) { return reverse(s); }},
        {{"echo"}, [](const Samples& s) { return echo(s, {}); }},
        {{"echo", "--delay", "1000", "--count", "1", "--damp", "0.7"},
         [](const Samples& s) {
             return echo(s, {1, 1000.0, 0.7});
         }},
        // 1.5 and 3 land exactly on the end with their last step and wrap to the start.
        {{"speed", "--rate", "1.5"}, [](const Samples& s) { return changeSpeed(s, 1.5); }},
        {{"speed", "--rate", "3"}, [](const Samples& s) { return changeSpeed(s, 3.0); }},
        {{"speed", "--rate", "0.7"}, [](const Samples& s) { return changeSpeed(s, 0.7); }},
        {{"speed", "--rate", "2.9999"}, [](const Samples& s) { return changeSpeed(s, 2.9999); }},
        {{"snips", "--length", "333", "--reps", "4", "--seed", "12"},
         [](const Samples& s) {
             return randomSnips(s, {333, 4}, seededRandomInt(12));
         }},
    };
    // Every effect of the table is among the cases, but one that changes the rate, which
    // the window's 44100 Hz does not take.
    for (const EffectHandler* effect : effectHandlers()) {
        if (!effect->rateOf) {
            EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const ApplyCase& c) {
                return c.args[0] == effect->name;
            })) << effect->name;
        }
    }

    for (const Input& input : inputs) {
        const std::string path = dir_.file(input.name);
        ASSERT_TRUE(fixtures::writeSound(path, input.format, input.channels, 44100, input.frames));
        const Samples asRead = wavfx::loadSound(path).samples;
        ASSERT_EQ(asRead.size(), input.frames.size() / std::size_t(input.channels));
        for (const ApplyCase& c : cases) {
            const QString out = file("streamed.wav");
            const Outcome r = cli(QStringList{"apply"} + c.args +
                                  QStringList{"--as-window", QString::fromStdString(path), out});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const Samples saved = wavfx::loadSound(out.toStdString()).samples;
            const Samples expected = c.effect(asRead);
            ASSERT_EQ(saved.size(), expected.size()) << input.name;
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(bits(saved[i]), bits(expected[i]))
                    << input.name << " " << c.args.join(' ').toStdString() << " " << i;
        }
    }
}

// The files the fuzzers once caught, through every effect with --as-window: the window's
// bits of the samples as read, NaN payloads and all (a 32-bit float file cut short whose
// NaNs decide Remove DC's mean).
TEST_F(Cli, FuzzRegressionsGiveTheWindowsBits) {
    for (const auto& entry : std::filesystem::directory_iterator(WAVFX_REGRESSIONS "/reader")) {
        const std::string path = entry.path().string();
        const wavfx::ReadResult read = wavfx::loadSound(path);
        if (!read.ok() || read.samples.size() > 100000)
            continue;
        for (const EffectHandler* effect : effectHandlers()) {
            if (effect->rateOf)
                continue; // the window's rate is 44100 Hz
            EffectSettings settings;
            settings.snipSeed = 1;
            settings.randomInt = seededRandomInt(1);
            QStringList args = {"apply", effect->name, "--as-window", QString::fromStdString(path),
                                file("out.wav")};
            if (effect == &snipsEffect)
                args << "--seed"
                     << "1";
            const Outcome r = cli(args);
            ASSERT_EQ(r.status, 0) << path << " " << effect->name << ": " << r.err.toStdString();
            const Samples expected = applyEffect(*effect, settings, read.samples);
            const Samples got = wavfx::loadSound(file("out.wav").toStdString()).samples;
            ASSERT_EQ(got.size(), expected.size()) << path << " " << effect->name;
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(bits(got[i]), bits(expected[i]))
                    << path << " " << effect->name << " " << i;
        }
    }
}

// Every file of the reader's fuzzing corpus either opens, and then wavfx-cli's report is
// the window's report of the samples as read, or fails cleanly with one line, as the
// window shows an empty sound.
TEST_F(Cli, EveryCorpusFileReportsAsTheWindowDoesOrFailsCleanly) {
    std::size_t opened = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WAVFX_CORPUS "/reader")) {
        const std::string path = entry.path().string();
        const wavfx::ReadResult read = wavfx::loadSound(path);
        const Outcome r = cli({"stats", QString::fromStdString(path)});
        if (read.ok()) {
            ++opened;
            EXPECT_EQ(r.status, 0) << path << ": " << r.err.toStdString();
            // The window's nine lines first; each channel's follow.
            EXPECT_EQ(lines(r.out).mid(0, 9), statsLines(summarize(read.samples))) << path;
        } else {
            ++refused;
            EXPECT_TRUE(read.samples.empty()) << path;
            EXPECT_EQ(r.status, 1) << path;
            EXPECT_EQ(lines(r.err).size(), 1) << path;
            EXPECT_TRUE(r.out.isEmpty()) << path;
        }
    }
    // The corpus holds both kinds.
    EXPECT_GT(opened, 0u);
    EXPECT_GT(refused, 0u);
}

// Names are bytes to the file system: one outside ASCII goes through unchanged.
TEST_F(Cli, NonAsciiFileNames) {
    const QString source = file("Grüße – 音.wav"), result = file("résultat ♪.wav");
    ASSERT_TRUE(std::filesystem::copy_file(input_, source.toStdString()));
    Outcome r = cli({"apply", "reverse", source, result});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fixtures::values(wavfx::loadSound(result.toStdString()).samples),
              fixtures::values(reverse(asRead_)));
    r = cli({"stats", result});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).mid(0, 9), statsLines(summarize(reverse(asRead_))));
}

TEST_F(Cli, UnreadableInputExitsWithOneNamingTheFile) {
    const std::string bogus = dir_.file("bogus.wav");
    std::ofstream(bogus) << "RIFF but not really";
    for (const QString& bad : {QString::fromStdString(bogus), file("missing.wav")}) {
        for (const QStringList& args : {QStringList{"info", bad}, QStringList{"stats", bad},
                                        QStringList{"apply", "reverse", bad, file("o.wav")}}) {
            const Outcome r = cli(args);
            EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot read '" + bad + "': "))
                << r.err.toStdString();
            EXPECT_EQ(lines(r.err).size(), 1);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("o.wav")));
}

// A few hundred bytes of FLAC whose header claims frames it does not hold: the samples
// as read are the frames it delivers, and its bytes, which do not decode, are named
// damaged; the claim is not written out as gigabytes of silence, nor the reason to
// refuse a result whose length it would decide (1.8e10 frames are more than the bytes
// could hold; 1.5e6 at 1e-9 of the speed would be more than any disk holds).
TEST_F(Cli, AHeaderClaimIsNotBelieved) {
    const struct {
        const char* file;
        QStringList options;
    } cases[] = {
        {"flac-claims-1.9e9-frames.flac", {}},
        {"flac-claims-1.8e10-frames.flac", {}},
        {"flac-claims-1.8e10-frames.flac", {"--as-window"}},
        {"flac-claims-1.5e6-frames.flac", {"--as-window"}},
    };
    for (const auto& c : cases) {
        const QString claims = WAVFX_REGRESSIONS "/reader/" + QString(c.file);
        const QString warning =
            "wavfx-cli: warning: " + claims + " is damaged: none of its frames could be decoded\n";
        for (const QStringList& effect : {QStringList{"remove-dc"},
                                          {"reverse"},
                                          {"echo"},
                                          {"speed"},
                                          {"speed", "--rate", "1e-9"},
                                          {"snips"}}) {
            const Outcome r =
                cli(QStringList{"apply"} + effect + c.options + QStringList{claims, file("o.wav")});
            const std::string what = (c.file + (" " + effect.join(' '))).toStdString();
            EXPECT_EQ(r.status, 0) << what;
            EXPECT_EQ(r.err, warning) << what;
            const wavfx::ReadResult saved = wavfx::loadSound(file("o.wav").toStdString());
            EXPECT_EQ(saved.samples.size(), effect[0] == "echo" ? 105840u : 0u) << what;
        }
        const Outcome r = cli({"stats", claims});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, warning);
        EXPECT_EQ(lines(r.out)[0], "Samples: 0");
    }
}

// A result larger than the disk could hold, asked for by a parameter, is refused with
// its size before anything is written.
TEST_F(Cli, AResultLargerThanTheDiskIsRefusedWithItsSize) {
    const Outcome r = cli({"apply", "speed", "--rate", "1e-9", in(), file("o.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(lines(r.err).last().startsWith("wavfx-cli: cannot write '" + file("o.wav") +
                                               "': the result would be 6,000,000,000,000 samples, "
                                               "12.0 TB, more than the "))
        << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("o.wav")));
}

// One rule for a speed: a result too long to count is refused, however small the rate
// that asks for it; rate 0 (and a rate above the length) leaves an empty result, said in
// a warning.
TEST_F(Cli, EveryRateGivesAResultOrSaysWhyNot) {
    for (const QString rate : {"1e-300", "1e-308", "1e-320", "5e-324"}) {
        const Outcome r = cli({"apply", "speed", "--rate", rate, in(), file("o.wav")});
        EXPECT_EQ(r.status, 1) << rate.toStdString();
        EXPECT_EQ(r.err, "wavfx-cli: cannot process '" + in() +
                             "': the result would be too long to count\n");
        EXPECT_FALSE(std::filesystem::exists(dir_.file("o.wav")));
    }
    for (const QString rate : {"0", "3"}) {
        const QString out = file("o.wav");
        const std::string tiny = dir_.file("tiny.wav");
        ASSERT_TRUE(
            fixtures::writeSound(tiny, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {0.1, 0.2}));
        const Outcome r =
            cli({"apply", "speed", "--rate", rate, QString::fromStdString(tiny), out});
        EXPECT_EQ(r.status, 0) << rate.toStdString();
        EXPECT_EQ(r.err,
                  "wavfx-cli: warning: the result is empty: no sample is left at this speed\n");
        EXPECT_EQ(wavfx::loadSound(out.toStdString()).samples.size(), 0u);
    }
    // Random snips says why its own result is empty: no snip fits in a sound this short,
    // and a snip played 0 times adds nothing.
    const std::string shortSound = dir_.file("short.wav");
    ASSERT_TRUE(fixtures::writeSound(shortSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(100, 0.1)));
    for (const QStringList& options :
         {QStringList{"--length", "100"}, QStringList{"--reps", "1"}}) {
        const Outcome r = cli(QStringList{"apply", "snips"} + options +
                              QStringList{QString::fromStdString(shortSound), file("s.wav")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wavfx-cli: warning: the result is empty: no snip fits in the sound, or "
                         "each is played 0 times\n");
    }
}

TEST_F(Cli, UnwritableOutputExitsWithOneAndKeepsAnExistingFile) {
    Outcome r = cli({"apply", "reverse", in(), file("no/such/dir/out.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(lines(r.err).last().startsWith("wavfx-cli: cannot write '" +
                                               file("no/such/dir/out.wav") + "': "));

    // A write that fails part-way (here: a file size limit, as a full disk would).
    const std::string precious = dir_.file("precious.wav");
    ASSERT_EQ(wavfx::saveWindowFile(precious, fixtures::noise(100)), "");
    r = run("bash", {"-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" apply echo \"$1\" \"$2\"",
                     WAVFX_CLI, in(), QString::fromStdString(precious)});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
    EXPECT_EQ(fixtures::values(wavfx::loadSound(precious).samples),
              fixtures::values(fixtures::noise(100)));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

} // namespace
