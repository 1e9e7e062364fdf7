#include "effects/effect_list.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <limits>
#include <sys/mount.h>
#include <vector>

using cli_runner::cli;
using cli_runner::Outcome;

namespace {

// Each effect as a step, with options that keep the sounds short.
const std::vector<QStringList> kSteps = {
    {"remove-dc"},
    {"normalize", "--db", "-2"},
    {"amplify", "--peak", "0.4"},
    {"reverse"},
    {"echo", "--count", "1", "--delay", "20"},
    {"speed", "--rate", "1.5"},
    {"snips", "--seed", "3", "--length", "100", "--reps", "2"},
    {"resample", "--rate", "32000"},
    {"normalize", "--lufs", "-20"},
};

class CliChains : public testing::Test {
  protected:
    fixtures::TempDir dir_;

    // The samples and format of a result.
    static std::pair<SF_INFO, std::vector<double>> read(const std::string& path) {
        SF_INFO info{};
        std::vector<double> frames = fixtures::framesOf(path, info);
        return {info, frames};
    }

    // The steps run one at a time, each intermediate a 64-bit float file, the last step
    // writing the input's encoding.
    std::string oneAtATime(const std::vector<QStringList>& steps, const std::string& in,
                           const QString& encoding, const std::string& extension) {
        std::string from = in;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const bool last = k + 1 == steps.size();
            const std::string to =
                dir_.file("step" + std::to_string(k) + (last ? extension : ".wav"));
            const Outcome r =
                cli(QStringList{"apply"} + steps[k] +
                    QStringList{"--encoding", last ? encoding : "double",
                                QString::fromStdString(from), QString::fromStdString(to)});
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            from = to;
        }
        return from;
    }
};

// Every pair of effects, and three-step chains, chained in one run, give bit for bit what
// their steps give one at a time through 64-bit float files, the last writing the input's
// encoding: on 16-bit and 24-bit and float inputs, in WAV and FLAC, to a file and, from
// a file read in place and from one decoded, to standard output.
TEST_F(CliChains, AChainGivesTheBitsOfItsStepsOneAtATime) {
    const struct {
        const char* name;
        int format;
        const char* encoding;
    } inputs[] = {{"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "pcm16"},
                  {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "pcm24"},
                  {"pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "pcm16"},
                  {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "pcm24"},
                  {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "float"}};
    const Samples noise = fixtures::noise(2 * 6000, 9);
    std::vector<std::vector<QStringList>> chains;
    for (const QStringList& a : kSteps)
        for (const QStringList& b : kSteps)
            chains.push_back({a, b});
    chains.push_back({{"remove-dc"}, {"normalize", "--lufs", "-16"}, {"echo", "--delay", "30"}});
    chains.push_back({{"speed", "--rate", "0.8"}, {"normalize"}, {"reverse"}});
    for (const auto& input : inputs) {
        const std::string in = dir_.file(input.name);
        ASSERT_TRUE(fixtures::writeSound(in, input.format, 2, 44100,
                                         std::vector<double>(noise.begin(), noise.end())));
        const std::string extension = std::filesystem::path(input.name).extension().string();
        for (const auto& chain : chains) {
            QStringList args{"apply"}, named;
            for (const QStringList& step : chain)
                args += step, named << step[0];
            SCOPED_TRACE(std::string(input.name) + ": " + named.join(" → ").toStdString());
            const std::string out = dir_.file("chain" + extension);
            const Outcome r =
                cli(args << QString::fromStdString(in) << QString::fromStdString(out));
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const auto [chainedInfo, chained] = read(out);
            const auto [expectedInfo, expected] =
                read(oneAtATime(chain, in, input.encoding, extension));
            EXPECT_EQ(chainedInfo.format, expectedInfo.format);
            EXPECT_EQ(chainedInfo.samplerate, expectedInfo.samplerate);
            EXPECT_EQ(chainedInfo.channels, expectedInfo.channels);
            ASSERT_EQ(chained, expected);
            if (input.name != std::string("pcm16.wav") && input.name != std::string("pcm24.flac"))
                continue;
            const std::string piped = dir_.file("piped.wav");
            const Outcome p = cli_runner::shell("\"$0\" \"$@\" > " + QString::fromStdString(piped),
                                                args.mid(0, args.size() - 1) << "-");
            ASSERT_EQ(p.status, 0) << p.err.toStdString();
            ASSERT_EQ(read(piped).second, expected);
        }
    }
}

// To standard output, the same bits; the JSON line names the steps; no intermediate is
// left in the temporary folder; an option after the wrong effect is a usage error that
// names its step.
TEST_F(CliChains, StepsOnAPipeTheirNamesAndTheirOptions) {
    const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
    const Samples noise = fixtures::noise(4000, 4);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    const std::string tmp = dir_.file("tmp");
    std::filesystem::create_directory(tmp);
    qputenv("TMPDIR", QByteArray::fromStdString(tmp));
    const Outcome r = cli({"apply", "echo", "--delay", "10", "reverse", "--json",
                           QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["steps"].toArray(),
              QJsonArray({"echo", "reverse"}));
    const Outcome piped = cli_runner::shell(
        "\"$0\" apply echo --delay 10 reverse - - < \"$1\" > \"$2\"",
        {QString::fromStdString(in), QString::fromStdString(dir_.file("piped.wav"))});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    qunsetenv("TMPDIR");
    EXPECT_EQ(read(dir_.file("piped.wav")).second, read(out).second);
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    const Outcome wrong = cli({"apply", "echo", "reverse", "--db", "-3", QString::fromStdString(in),
                               QString::fromStdString(out)});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.startsWith("wavfx-cli: unknown option '--db' for reverse (step 2)"))
        << wrong.err.toStdString();
}

// A chain that reads only forwards, or reads backwards what can be read so (the file
// itself, through a gain), writes nothing but its result: it runs with no temporary
// folder, and gives the bits of its steps one at a time. One that must read backwards
// what it makes forwards keeps that in the temporary folder, and says so when it cannot.
TEST_F(CliChains, OnlyAStepThatReadsBackwardsAfterAnotherTakesTemporarySpace) {
    const Samples noise = fixtures::noise(2 * 30000, 5);
    const std::vector<double> frames(noise.begin(), noise.end());
    const std::string wav = dir_.file("in.wav"), flac = dir_.file("in.flac");
    ASSERT_TRUE(fixtures::writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames));
    ASSERT_TRUE(fixtures::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100, frames));
    const std::vector<std::vector<QStringList>> chains = {
        {{"remove-dc"}, {"normalize", "--lufs", "-20"}, {"echo", "--delay", "30"}},
        {{"speed", "--rate", "0.7"}, {"normalize"}},
        {{"echo", "--delay", "5"}, {"amplify"}, {"resample", "--rate", "48000"}},
        {{"normalize", "--db", "-1"}, {"reverse"}, {"echo"}},
    };
    const std::string none = dir_.file("no-such-folder");
    for (const std::string& in : {wav, flac})
        for (const auto& chain : chains) {
            // A compressed file is read backwards only from a copy of it.
            if (in == flac && chain[1][0] == "reverse")
                continue;
            QStringList args{"apply"};
            for (const QStringList& step : chain)
                args += step;
            SCOPED_TRACE(in + ": " + args.join(' ').toStdString());
            const std::string out = dir_.file("chain.wav");
            qputenv("TMPDIR", QByteArray::fromStdString(none));
            const Outcome r =
                cli(args << QString::fromStdString(in) << QString::fromStdString(out));
            qunsetenv("TMPDIR");
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const QString encoding = in == wav ? "pcm16" : "pcm24";
            EXPECT_EQ(read(out).second, read(oneAtATime(chain, in, encoding, ".wav")).second);
        }
    qputenv("TMPDIR", QByteArray::fromStdString(none));
    const std::string out = dir_.file("kept.wav");
    const Outcome r =
        cli({"apply", "echo", "reverse", QString::fromStdString(wav), QString::fromStdString(out)});
    qunsetenv("TMPDIR");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QString::fromStdString("wavfx-cli: cannot read '" + wav + "': ")))
        << r.err.toStdString();
    EXPECT_EQ(cli_runner::lines(r.err).size(), 1) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A spool that no later step reads is let go once the next is kept: a chain that reads
// backwards three times holds at most two spools at a moment (the one read and the one
// being filled), not all three, so it fits a temporary folder of two and a half (each
// echo of 1 ms adds next to nothing to the 10 s of sound each spool holds).
TEST_F(CliChains, ASpoolNoStepReadsAgainIsLetGo) {
    const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
    const std::size_t frames = 44100 * 10;
    const Samples noise = fixtures::noise(frames, 6);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    const std::string small = dir_.file("tmp");
    std::filesystem::create_directory(small);
    const std::string size = "size=" + std::to_string(frames * 8 * 5 / 2 / 1024) + "k";
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small filesystem here";
    qputenv("TMPDIR", QByteArray::fromStdString(small));
    QStringList args{"apply"};
    for (int spool = 0; spool < 3; ++spool)
        args << "echo"
             << "--count"
             << "1"
             << "--delay"
             << "1"
             << "reverse";
    const Outcome r = cli(args << QString::fromStdString(in) << QString::fromStdString(out));
    qunsetenv("TMPDIR");
    ::umount(small.c_str());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(std::filesystem::exists(out));
}

// A step that measures what random snips made is given the same snips as the write: the
// snips are drawn once, whatever passes the chain makes.
TEST_F(CliChains, AStepAfterUnseededSnipsMeasuresTheSnipsWritten) {
    const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
    const Samples noise = fixtures::noise(2 * 20000, 8);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    for (int run = 0; run < 3; ++run) {
        const Outcome r = cli({"apply", "snips", "--length", "300", "--reps", "3", "remove-dc",
                               "normalize", "--db", "0", "--encoding", "double",
                               QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const std::vector<double> x = read(out).second;
        ASSERT_FALSE(x.empty());
        double peak = 0.0, sum = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            peak = std::max(peak, std::fabs(x[i]));
            sum += i % 2 == 0 ? x[i] : 0.0;
        }
        EXPECT_DOUBLE_EQ(peak, 1.0);
        EXPECT_NEAR(sum / double(x.size() / 2), 0.0, 1e-12);
    }
}

// The JSON line of a chain tells which step normalized to a loudness.
TEST_F(CliChains, TheJsonLineNamesTheStepOfALoudness) {
    const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
    const Samples noise = fixtures::noise(2 * 44100, 2);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    const Outcome r = cli({"apply", "remove-dc", "normalize", "--lufs", "-20", "echo", "--json",
                           QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject loudness =
        QJsonDocument::fromJson(r.out.toUtf8()).object()["loudness"].toObject();
    EXPECT_EQ(loudness["step"].toInt(), 2);
    EXPECT_NEAR(loudness["integrated_lufs_after"].toDouble(), -20.0, 0.01);
}

// --album in a chain: the album's level is that of the inputs as its normalization reads
// them, the steps before it applied; the results are bit for bit the steps one at a time,
// the album normalized over the intermediates.
TEST_F(CliChains, AnAlbumIsMeasuredAfterTheStepsBeforeIt) {
    std::vector<QString> inputs;
    for (int k = 0; k < 2; ++k) {
        const Samples noise = fixtures::noise(2 * 44100, 20 + k);
        std::vector<double> frames(noise.begin(), noise.end());
        for (double& x : frames)
            x *= 0.2 + 0.6 * k;
        inputs.push_back(QString::fromStdString(dir_.file("in" + std::to_string(k) + ".wav")));
        ASSERT_TRUE(fixtures::writeSound(inputs.back().toStdString(),
                                         SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, frames));
    }
    const QString chained = QString::fromStdString(dir_.file("chained"));
    const Outcome r = cli(QStringList{"apply", "amplify", "--peak", "0.9", "normalize", "--lufs",
                                      "-18", "--album", "echo", "--out-dir", chained} +
                          QStringList(inputs.begin(), inputs.end()));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // One at a time: each a step through 64-bit floats, the album over the amplified.
    const QString a = QString::fromStdString(dir_.file("a")),
                  b = QString::fromStdString(dir_.file("b")),
                  c = QString::fromStdString(dir_.file("c"));
    const std::vector<QStringList> steps = {
        QStringList{"amplify", "--peak", "0.9", "--encoding", "double", "--out-dir", a} +
            QStringList(inputs.begin(), inputs.end()),
        {"normalize", "--lufs", "-18", "--album", "--encoding", "double", "--out-dir", b,
         a + "/in0.wav", a + "/in1.wav"},
        {"echo", "--encoding", "pcm24", "--out-dir", c, b + "/in0.wav", b + "/in1.wav"}};
    for (const QStringList& step : steps) {
        const Outcome s = cli(QStringList{"apply"} + step);
        ASSERT_EQ(s.status, 0) << s.err.toStdString();
    }
    for (const char* name : {"/in0.wav", "/in1.wav"})
        EXPECT_EQ(read((chained + name).toStdString()).second,
                  read((c + name).toStdString()).second)
            << name;
    const Outcome two = cli({"apply", "normalize", "--lufs", "-18", "normalize", "--lufs", "-20",
                             "--album", "--out-dir", chained, inputs[0]});
    EXPECT_EQ(two.status, 2);
    EXPECT_TRUE(two.err.contains("one normalize --lufs of a chain")) << two.err.toStdString();
}

// With --as-window, the chain mixes to one channel first and every step keeps the
// window's arithmetic: the bits of the steps one at a time, each with --as-window.
TEST_F(CliChains, AsWindowEachStepIsTheWindows) {
    const std::string in = dir_.file("in.wav");
    const Samples noise = fixtures::noise(2 * 8000, 12);
    std::vector<double> frames(noise.begin(), noise.end());
    frames[5] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 48000, frames));
    const std::vector<std::vector<QStringList>> chains = {
        {{"remove-dc"}, {"normalize"}, {"echo", "--delay", "20"}},
        {{"speed", "--rate", "0.7"}, {"amplify"}, {"reverse"}},
        {{"echo", "--delay", "5"}, {"reverse"}, {"normalize", "--lufs", "-20"}},
        {{"snips", "--seed", "4", "--length", "100"}, {"remove-dc"}}};
    for (const auto& chain : chains) {
        QStringList args{"apply"};
        std::string from = in;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            args += chain[k];
            const std::string to = dir_.file("step" + std::to_string(k) + ".wav");
            const Outcome r = cli(QStringList{"apply"} + chain[k] +
                                  QStringList{"--as-window", QString::fromStdString(from),
                                              QString::fromStdString(to)});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            from = to;
        }
        SCOPED_TRACE(args.join(' ').toStdString());
        const std::string out = dir_.file("chain.wav");
        const Outcome r =
            cli(args << "--as-window" << QString::fromStdString(in) << QString::fromStdString(out));
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const auto [info, chained] = read(out);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.samplerate, 44100);
        const std::vector<double> expected = read(from).second;
        ASSERT_EQ(chained.size(), expected.size());
        for (std::size_t i = 0; i < chained.size(); ++i)
            ASSERT_EQ(fixtures::bits(chained[i]), fixtures::bits(expected[i])) << i;
    }
}

} // namespace
