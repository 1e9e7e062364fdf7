#include "cli_runner.h"
#include "fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <vector>

using cli_runner::cli;
using cli_runner::Outcome;

namespace {

constexpr double kPi = 3.14159265358979323846;

// `seconds` of a 1 kHz sine on every channel, each at its own peak level in dBFS.
std::vector<double> sines(const std::vector<double>& dbfs, int rate, double seconds) {
    std::vector<double> frames;
    for (int i = 0; i < int(seconds * rate); ++i)
        for (const double level : dbfs)
            frames.push_back(std::pow(10.0, level / 20) * std::sin(2 * kPi * 1000.0 * i / rate));
    return frames;
}

// A WAVE_FORMAT_EXTENSIBLE file whose channel mask libsndfile writes from `map`.
bool writeWithMap(const std::string& path, const std::vector<int>& map, int rate,
                  const std::vector<double>& frames) {
    SF_INFO info{};
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_PCM_24;
    info.channels = int(map.size());
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<int> positions = map;
    const bool mapped = sf_command(file, SFC_SET_CHANNEL_MAP_INFO, positions.data(),
                                   int(positions.size() * sizeof(int))) == SF_TRUE;
    const auto count = sf_count_t(frames.size());
    const bool written = sf_write_double(file, frames.data(), count) == count;
    return sf_close(file) == 0 && mapped && written;
}

QJsonObject jsonOf(const Outcome& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }

class CliLoudness : public testing::Test {
  protected:
    fixtures::TempDir dir_;
};

// A 5.1 file: the low-frequency channel, 10 dB louder than the fronts, is left out and
// the surrounds weigh 1.41, by the mask the file carries (EBU Tech 3341's case 6 with a
// .1 channel). The same samples whose mask calls the fourth channel a back speaker are
// louder; the report names each channel's peaks.
TEST_F(CliLoudness, AFiveOneFileIsWeighedByItsChannelMask) {
    const std::vector<double> frames = sines({-28, -28, -24, -18, -30, -30}, 48000, 10);
    const std::string surround = dir_.file("5.1.wav"), other = dir_.file("other.wav");
    ASSERT_TRUE(
        writeWithMap(surround,
                     {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                      SF_CHANNEL_MAP_LFE, SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT},
                     48000, frames));
    ASSERT_TRUE(writeWithMap(other,
                             {SF_CHANNEL_MAP_LEFT, SF_CHANNEL_MAP_RIGHT, SF_CHANNEL_MAP_CENTER,
                              SF_CHANNEL_MAP_REAR_LEFT, SF_CHANNEL_MAP_REAR_RIGHT,
                              SF_CHANNEL_MAP_SIDE_LEFT},
                             48000, frames));
    const Outcome r = cli({"loudness", "--json", QString::fromStdString(surround)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    const QJsonObject l = jsonOf(r);
    EXPECT_TRUE(r.out.startsWith("{\"file\":"));
    EXPECT_NEAR(l["integrated_lufs"].toDouble(), -23, 0.1);
    EXPECT_NEAR(l["loudness_range_lu"].toDouble(), 0, 0.1);
    EXPECT_NEAR(l["true_peak_dbtp"].toDouble(), -18, 0.2);
    EXPECT_NEAR(l["sample_peak_dbfs"].toDouble(), -18, 0.01);
    EXPECT_NEAR(l["momentary_max_lufs"].toDouble(), -23, 0.1);
    EXPECT_NEAR(l["short_term_max_lufs"].toDouble(), -23, 0.1);
    const QJsonArray each = l["each_channel"].toArray();
    ASSERT_EQ(each.size(), 6);
    EXPECT_NEAR(each[2].toObject()["sample_peak_dbfs"].toDouble(), -24, 0.01);
    EXPECT_NEAR(each[4].toObject()["true_peak_dbtp"].toDouble(), -30, 0.2);
    const Outcome o = cli({"loudness", "--json", QString::fromStdString(other)});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_GT(jsonOf(o)["integrated_lufs"].toDouble(), -21);
}

// The text report of several files, each under its heading, as stats gives them; a FLAC
// file of the same samples reads the same; one channel counts once, or as dual mono 3 dB
// louder.
TEST_F(CliLoudness, TextForSeveralFilesAndDualMono) {
    const std::vector<double> frames = sines({-23, -23}, 44100, 5);
    const std::string wav = dir_.file("a.wav"), flac = dir_.file("a.flac");
    ASSERT_TRUE(fixtures::writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames));
    ASSERT_TRUE(fixtures::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, frames));
    const Outcome r = cli({"loudness", QString::fromStdString(wav), QString::fromStdString(flac)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = cli_runner::lines(r.out);
    ASSERT_EQ(lines.size(), 2 * 13) << r.out.toStdString();
    EXPECT_EQ(lines[0], "==> " + QString::fromStdString(wav) + " <==");
    EXPECT_TRUE(QRegularExpression("^Integrated loudness LUFS: -2[23]\\.\\d\\d$")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[7], "Channel 1:");
    EXPECT_EQ(lines.mid(1, 12), lines.mid(14, 12));

    const std::string mono = dir_.file("mono.wav");
    ASSERT_TRUE(fixtures::writeSound(mono, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100,
                                     sines({-20}, 44100, 5)));
    const double once =
        jsonOf(cli({"loudness", "--json", QString::fromStdString(mono)}))["integrated_lufs"]
            .toDouble();
    const Outcome dual = cli({"loudness", "--json", "--dual-mono", QString::fromStdString(mono)});
    ASSERT_EQ(dual.status, 0) << dual.err.toStdString();
    EXPECT_NEAR(jsonOf(dual)["integrated_lufs"].toDouble() - once, 3.01, 0.01);
    EXPECT_EQ(cli({"stats", "--dual-mono", QString::fromStdString(mono)}).status, 2);
}

// What cannot be measured is minus infinity, said in a warning; samples that are not
// finite numbers are measured as silence, and said so, with no word of sums they spoil.
TEST_F(CliLoudness, WhatCannotBeMeasuredIsSaid) {
    const std::string brief = dir_.file("brief.wav"), holed = dir_.file("holed.wav");
    ASSERT_TRUE(fixtures::writeSound(brief, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000,
                                     sines({-20, -20}, 48000, 0.3)));
    const Outcome r = cli({"loudness", "--json", QString::fromStdString(brief)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(jsonOf(r)["integrated_lufs"].isNull());
    EXPECT_EQ(jsonOf(r)["not_finite"].toObject()["integrated_lufs"].toString(), "-inf");
    EXPECT_EQ(r.err, "wavfx-cli: warning: " + QString::fromStdString(brief) +
                         ": no integrated loudness: it is shorter than the 400 ms of a gated "
                         "block\n");
    EXPECT_TRUE(cli({"loudness", QString::fromStdString(brief)})
                    .out.contains("Integrated loudness LUFS: -inf\n"));

    std::vector<double> frames = sines({-20}, 48000, 4);
    frames[100] = std::numeric_limits<double>::quiet_NaN();
    frames[200] = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(fixtures::writeSound(holed, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 48000, frames));
    const Outcome h = cli({"loudness", QString::fromStdString(holed)});
    ASSERT_EQ(h.status, 0) << h.err.toStdString();
    EXPECT_EQ(h.err, "wavfx-cli: warning: " + QString::fromStdString(holed) +
                         ": the 2 samples that are not finite numbers were measured as "
                         "silence\n");
    EXPECT_FALSE(h.out.contains("inf") || h.out.contains("nan")) << h.out.toStdString();
}

} // namespace
