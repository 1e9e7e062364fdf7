#include "effects/effect_list.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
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
// encoding: on 16-bit and 24-bit and float inputs, in WAV and FLAC, to a file.
TEST_F(CliChains, AChainGivesTheBitsOfItsStepsOneAtATime) {
    const struct {
        const char* name;
        int format;
        const char* encoding;
    } inputs[] = {{"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "pcm16"},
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

} // namespace
