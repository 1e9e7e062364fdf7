#include "effects/effects.h"
#include "sound_file/loading.h"
#include "sound_file/saving.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

    // More channels than libebur128 measures (64): the file fails, the others are still
    // reported, and nothing is normalized.
    const std::string wide = dir_.file("wide.wav"), out = dir_.file("out.wav");
    ASSERT_TRUE(fixtures::writeSound(wide, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 65, 44100,
                                     std::vector<double>(65 * 22050, 0.1)));
    const QString refused = "wavfx-cli: cannot measure '" + QString::fromStdString(wide) +
                            "': libebur128 cannot measure 65 channels at 44100 Hz\n";
    const Outcome w =
        cli({"loudness", QString::fromStdString(wide), QString::fromStdString(holed)});
    EXPECT_EQ(w.status, 1);
    EXPECT_TRUE(w.err.startsWith(refused)) << w.err.toStdString();
    EXPECT_TRUE(w.out.contains("==> " + QString::fromStdString(holed) + " <=="))
        << w.out.toStdString();
    const Outcome n = cli({"apply", "normalize", "--lufs", "-16", QString::fromStdString(wide),
                           QString::fromStdString(out)});
    EXPECT_EQ(n.status, 1);
    EXPECT_EQ(n.err, refused);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// Noise of about -27 LUFS, its true peak near -26 dBTP.
std::vector<double> quietNoise(std::size_t channels, int rate, double seconds) {
    const Samples noise = fixtures::noise(std::size_t(seconds * rate) * channels, 3);
    std::vector<double> frames(noise.begin(), noise.end());
    for (double& x : frames)
        x *= 0.05;
    return frames;
}

double measuredLufs(const std::string& path) {
    const Outcome r = cli({"loudness", "--json", QString::fromStdString(path)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return jsonOf(r)["integrated_lufs"].toDouble();
}

// normalize --lufs: one gain, and the result, measured again, within 0.05 LU of what was
// asked, in float and 24-bit results, WAV and FLAC, keeping the input's rate, channels
// and encoding; the JSON line tells the loudness before and after and the gain.
TEST_F(CliLoudness, NormalizeToALoudnessReachesIt) {
    const struct {
        const char* name;
        int format;
    } inputs[] = {{"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                  {"pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                  {"pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}};
    const std::vector<double> frames = quietNoise(2, 48000, 8);
    for (const auto& input : inputs) {
        const std::string in = dir_.file(input.name),
                          out = dir_.file(std::string("out-") + input.name);
        ASSERT_TRUE(fixtures::writeSound(in, input.format, 2, 48000, frames));
        const double before = measuredLufs(in);
        for (const double target : {-16.0, -23.0}) {
            SCOPED_TRACE(std::string(input.name) + " to " + std::to_string(target));
            const Outcome r =
                cli({"apply", "normalize", "--lufs", QString::number(target), "--json",
                     QString::fromStdString(in), QString::fromStdString(out)});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(r.err, "");
            const double reached = measuredLufs(out);
            EXPECT_NEAR(reached, target, 0.05);
            const QJsonObject line = jsonOf(r), l = line["loudness"].toObject();
            EXPECT_EQ(line["encoding"].toString(),
                      (input.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? "FLOAT" : "PCM_24");
            EXPECT_EQ(line["sample_rate"].toInt(), 48000);
            EXPECT_NEAR(l["integrated_lufs_before"].toDouble(), before, 1e-9);
            EXPECT_NEAR(l["integrated_lufs_after"].toDouble(), reached, 0.01);
            EXPECT_NEAR(l["gain_db"].toDouble(), target - before, 1e-9);
            EXPECT_FALSE(l["ceiling_decided"].toBool());
        }
    }
}

// With --true-peak, a gain that would take the true peak above the ceiling is lowered to
// meet it, and one warning says what was reached instead; the window's arithmetic
// (--as-window) gives the bits of the effect on the samples in memory.
TEST_F(CliLoudness, ATruePeakCeilingLowersTheGain) {
    const std::string in = dir_.file("in.wav"), out = dir_.file("out.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100,
                                     quietNoise(2, 44100, 6)));
    const Outcome r = cli({"apply", "normalize", "--lufs", "-1", "--true-peak", "-3", "--json",
                           QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject l = jsonOf(r)["loudness"].toObject();
    EXPECT_TRUE(l["ceiling_decided"].toBool());
    EXPECT_NEAR(l["true_peak_dbtp_after"].toDouble(), -3, 1e-9);
    const double reached = l["integrated_lufs_after"].toDouble();
    EXPECT_LT(reached, -1);
    EXPECT_NEAR(measuredLufs(out), reached, 0.05);
    const QJsonObject again = jsonOf(cli({"loudness", "--json", QString::fromStdString(out)}));
    EXPECT_NEAR(again["true_peak_dbtp"].toDouble(), -3, 0.01);
    char text[64];
    std::snprintf(text, sizeof text, "reached %.1f LUFS, not -1: its true peak would have been",
                  reached);
    EXPECT_TRUE(r.err.contains(text)) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith(" dBTP, above -3\n")) << r.err.toStdString();

    const std::string window = dir_.file("window.wav");
    ASSERT_EQ(cli({"apply", "normalize", "--lufs", "-20", "--as-window", QString::fromStdString(in),
                   QString::fromStdString(window)})
                  .status,
              0);
    EffectSettings settings;
    settings.normalizeLufs = -20;
    const Samples expected = applyEffect(normalizeEffect, settings, wavfx::loadSound(in).samples);
    EXPECT_EQ(fixtures::values(wavfx::loadSound(window).samples), fixtures::values(expected));
}

// Options that ask for two targets, or a ceiling without a loudness, are usage errors; a
// silent sound has no loudness to bring anywhere and is left as it is, and said so.
TEST_F(CliLoudness, NormalizeToALoudnessRefusesWhatItCannotDo) {
    const std::string in = dir_.file("silent.wav"), out = dir_.file("out.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(44100, 0.0)));
    for (const QStringList& options :
         {QStringList{"--true-peak", "-1"}, QStringList{"--db", "-1", "--lufs", "-16"},
          QStringList{"--lufs", "-80"}}) {
        const Outcome r = cli(QStringList{"apply", "normalize"} + options +
                              QStringList{QString::fromStdString(in), QString::fromStdString(out)});
        EXPECT_EQ(r.status, 2) << options.join(' ').toStdString();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    const Outcome r = cli({"apply", "normalize", "--lufs", "-16", QString::fromStdString(in),
                           QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "wavfx-cli: warning: " + QString::fromStdString(in) +
                         ": it has no integrated loudness (it is silent, or shorter than 400 "
                         "ms): its samples were left as they are\n");
    EXPECT_EQ(fixtures::bytesOf(out), fixtures::bytesOf(in));
}

// The level tags a loudness's gain makes false: a FLAC result's track tags are written
// anew with what the gain reached (ReplayGain against -18 LUFS, the true peak as a
// ratio), its album's dropped; a WAV result, which has no convention for them, drops
// them as any other gain does.
TEST_F(CliLoudness, NormalizeRewritesTheTrackLevelTagsOfComments) {
    const std::string in = dir_.file("tagged.flac");
    SF_INFO info{};
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    info.channels = 2;
    info.samplerate = 48000;
    const std::vector<double> frames = quietNoise(2, 48000, 5);
    wavfx::Metadata metadata;
    metadata.tags = {{"TITLE", "take 3"},
                     {"REPLAYGAIN_TRACK_GAIN", "+9.02 dB"},
                     {"replaygain_track_peak", "0.051"},
                     {"REPLAYGAIN_ALBUM_GAIN", "+8.50 dB"}};
    const std::unique_ptr<wavfx::Writer> writer = wavfx::openWriter(
        in, info, frames.size() / 2, {}, wavfx::Existing::Replace, false, std::nullopt, metadata);
    ASSERT_TRUE(writer->write(frames.data(), frames.size() / 2));
    ASSERT_EQ(writer->commit(), "");

    const std::string flac = dir_.file("out.flac"), wav = dir_.file("out.wav");
    for (const std::string& out : {flac, wav})
        ASSERT_EQ(cli({"apply", "normalize", "--lufs", "-16", QString::fromStdString(in),
                       QString::fromStdString(out)})
                      .status,
                  0);
    const QString tags = cli({"info", QString::fromStdString(flac)}).out;
    EXPECT_TRUE(tags.contains("tag TITLE: take 3\n")) << tags.toStdString();
    EXPECT_TRUE(tags.contains("tag REPLAYGAIN_TRACK_GAIN: -2.00 dB\n")) << tags.toStdString();
    const QJsonObject after = jsonOf(cli({"loudness", "--json", QString::fromStdString(flac)}));
    char peak[32];
    std::snprintf(peak, sizeof peak, "%.6f",
                  std::pow(10.0, after["true_peak_dbtp"].toDouble() / 20));
    EXPECT_TRUE(tags.contains(QString("tag replaygain_track_peak: ") + peak + "\n"))
        << tags.toStdString() << peak;
    EXPECT_FALSE(tags.contains("ALBUM")) << tags.toStdString();
    const QString wavTags = cli({"info", QString::fromStdString(wav)}).out;
    EXPECT_FALSE(wavTags.contains("REPLAYGAIN")) << wavTags.toStdString();
}

// --album: every input gets the one gain that brings them all, as one programme, to the
// target; an input that cannot be read fails the command before anything is written.
TEST_F(CliLoudness, AnAlbumGetsOneGain) {
    const std::string quiet = dir_.file("1 quiet.wav"), loud = dir_.file("2 loud.flac");
    std::vector<double> frames = quietNoise(2, 44100, 6);
    ASSERT_TRUE(fixtures::writeSound(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, frames));
    for (double& x : frames)
        x *= 4;
    ASSERT_TRUE(fixtures::writeSound(loud, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 44100, frames));
    const std::string out = dir_.file("out");
    const Outcome r = cli({"apply", "normalize", "--lufs", "-18", "--album", "--json", "--out-dir",
                           QString::fromStdString(out), QString::fromStdString(quiet),
                           QString::fromStdString(loud)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = cli_runner::lines(r.out);
    ASSERT_EQ(lines.size(), 2);
    std::vector<double> gains;
    for (const QString& line : lines) {
        const QJsonObject l =
            QJsonDocument::fromJson(line.toUtf8()).object()["loudness"].toObject();
        gains.push_back(l["gain_db"].toDouble());
        EXPECT_NEAR(l["album_lufs_after"].toDouble(), -18, 1e-9);
        EXPECT_NEAR(l["integrated_lufs_after"].toDouble(),
                    l["integrated_lufs_before"].toDouble() + gains.back(), 1e-9);
    }
    EXPECT_EQ(gains[0], gains[1]);
    // Each keeps its own loudness relative to the other: 12 dB apart.
    EXPECT_NEAR(measuredLufs(out + "/2 loud.flac") - measuredLufs(out + "/1 quiet.wav"), 12.04,
                0.05);

    const std::string missing = dir_.file("missing.wav"), out2 = dir_.file("out2");
    const Outcome m = cli({"apply", "normalize", "--lufs", "-18", "--album", "--out-dir",
                           QString::fromStdString(out2), QString::fromStdString(quiet),
                           QString::fromStdString(missing)});
    EXPECT_EQ(m.status, 1);
    EXPECT_TRUE(m.err.contains("(--album measures every input first)")) << m.err.toStdString();
    EXPECT_TRUE(!std::filesystem::exists(out2) || std::filesystem::is_empty(out2));
    for (const QStringList& wrong :
         {QStringList{"apply", "normalize", "--album", "--out-dir", "x", "a.wav"},
          QStringList{"apply", "normalize", "--lufs", "-18", "--album", "-", "out.wav"}})
        EXPECT_EQ(cli(wrong).status, 2) << wrong.join(' ').toStdString();
}

} // namespace

namespace {

// The first `fraction` of a file's bytes, as a copy cut short in a download leaves it.
std::string cutCopy(const std::string& from, double fraction, const std::string& to) {
    const std::string bytes = fixtures::bytesOf(from);
    std::ofstream(to, std::ios::binary)
        .write(bytes.data(), std::streamsize(double(bytes.size()) * fraction));
    return to;
}

} // namespace

// A file cut short, measured for its loudness as a step alone, as the first or a middle
// step of a chain, read from a pipe, or as part of an album: the run ends with a status
// and its lines, never a crash, and a failed run leaves no result.
TEST_F(CliLoudness, ACutFileIsMeasuredWithoutCrashing) {
    const std::string flac = dir_.file("full.flac"), wav = dir_.file("full.wav");
    const std::vector<double> frames = quietNoise(2, 44100, 12);
    ASSERT_TRUE(fixtures::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, frames));
    ASSERT_TRUE(fixtures::writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames));
    const QString out = QString::fromStdString(dir_.file("out.wav"));
    const QStringList normalize{"normalize", "--lufs", "-23"};
    for (const std::string& full : {flac, wav})
        for (const double fraction : {0.3, 0.5, 0.6, 0.7}) {
            const QString cut = QString::fromStdString(
                cutCopy(full, fraction,
                        dir_.file("cut" + std::to_string(int(fraction * 10)) +
                                  std::filesystem::path(full).extension().string())));
            const std::vector<std::pair<const char*, Outcome>> runs{
                {"alone", cli(QStringList{"apply"} + normalize + QStringList{cut, out})},
                {"first", cli(QStringList{"apply"} + normalize + QStringList{"echo", cut, out})},
                {"middle", cli(QStringList{"apply", "remove-dc"} + normalize +
                               QStringList{"reverse", cut, out})},
                {"pipe", cli_runner::shell("\"$0\" apply normalize --lufs -23 - \"$2\" < \"$1\"",
                                           {cut, out})},
                {"album", cli({"apply", "normalize", "--lufs", "-23", "--album", "--out-dir",
                               QString::fromStdString(dir_.file("album")), cut,
                               QString::fromStdString(full)})},
                {"loudness", cli({"loudness", cut})}};
            for (const auto& [how, r] : runs) {
                SCOPED_TRACE(cut.toStdString() + ", " + how);
                EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err.toStdString();
                EXPECT_FALSE(r.err.isEmpty());
            }
            std::filesystem::remove_all(dir_.file("album"));
        }
}

namespace {

// `seconds` of a 1 kHz sine that starts at `fromDbfs` and decays `dbPerSecond`.
std::vector<double> decayingTone(double fromDbfs, double dbPerSecond, int rate, double seconds) {
    std::vector<double> frames;
    for (int i = 0; i < int(seconds * rate); ++i)
        frames.push_back(std::pow(10.0, (fromDbfs - dbPerSecond * i / rate) / 20) *
                         std::sin(2 * kPi * 1000.0 * i / rate));
    return frames;
}

} // namespace

// The gain brings the result itself to the target: the blocks it lifts above the -70
// LUFS gate (or drops below it) count as the result is measured again. The JSON's
// figures after the gain are what the result measures, also where a ceiling decided
// the gain, and a 16-bit result is within its rounding.
TEST_F(CliLoudness, TheResultMeasuresTheTargetWhereTheGainMovesBlocksAcrossTheGate) {
    const struct {
        const char* name;
        std::vector<double> frames;
        int format;
        QStringList options;
        double within;
    } cases[] = {
        {"decaying.wav",
         decayingTone(-40, 7, 44100, 10),
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {"--lufs", "-23"},
         0.01},
        {"decaying-louder.wav",
         decayingTone(-20, 9, 44100, 10),
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {"--lufs", "-40"},
         0.01},
        {"decaying16.wav",
         decayingTone(-40, 7, 44100, 10),
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         {"--lufs", "-23"},
         0.02},
        {"ceiling.wav",
         decayingTone(-40, 7, 44100, 10),
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         {"--lufs", "-10", "--true-peak", "-12"},
         0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir_.file(c.name), out = dir_.file(std::string("out-") + c.name);
        ASSERT_TRUE(fixtures::writeSound(in, c.format, 1, 44100, c.frames));
        const Outcome r =
            cli(QStringList{"apply", "normalize"} + c.options +
                QStringList{"--json", QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject l = jsonOf(r)["loudness"].toObject();
        const QJsonObject after = jsonOf(cli({"loudness", "--json", QString::fromStdString(out)}));
        const double reached = after["integrated_lufs"].toDouble();
        EXPECT_NEAR(l["integrated_lufs_after"].toDouble(), reached, c.within);
        EXPECT_NEAR(l["true_peak_dbtp_after"].toDouble(), after["true_peak_dbtp"].toDouble(),
                    c.within);
        if (l["ceiling_decided"].toBool())
            EXPECT_NEAR(after["true_peak_dbtp"].toDouble(), -12, c.within);
        else
            EXPECT_NEAR(reached, c.options[1].toDouble(), c.within);
    }
}

// --album writes the album's level tags anew where the inputs had them: the album made
// has one gain and one peak (the highest true peak of its results), in every file.
TEST_F(CliLoudness, AnAlbumWritesItsOneGainAndPeakInEveryFile) {
    std::vector<std::string> inputs;
    for (const double scale : {1.0, 3.0}) {
        inputs.push_back(dir_.file("track" + std::to_string(inputs.size() + 1) + ".flac"));
        SF_INFO info{};
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        info.channels = 2;
        info.samplerate = 44100;
        std::vector<double> frames = quietNoise(2, 44100, 5);
        for (double& x : frames)
            x *= scale;
        wavfx::Metadata metadata;
        metadata.tags = {{"REPLAYGAIN_ALBUM_GAIN", "+8.50 dB"},
                         {"REPLAYGAIN_ALBUM_PEAK", "0.100000"},
                         {"R128_ALBUM_GAIN", "1000"}};
        const std::unique_ptr<wavfx::Writer> writer =
            wavfx::openWriter(inputs.back(), info, frames.size() / 2, {}, wavfx::Existing::Replace,
                              false, std::nullopt, metadata);
        ASSERT_TRUE(writer->write(frames.data(), frames.size() / 2));
        ASSERT_EQ(writer->commit(), "");
    }
    const std::string out = dir_.file("out");
    const Outcome r = cli({"apply", "normalize", "--lufs", "-23", "--album", "--json", "--out-dir",
                           QString::fromStdString(out), QString::fromStdString(inputs[0]),
                           QString::fromStdString(inputs[1])});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    double highest = 0;
    for (const char* name : {"track1.flac", "track2.flac"})
        highest = std::max(
            highest,
            std::pow(10.0, jsonOf(cli({"loudness", "--json",
                                       QString::fromStdString(out + "/" + name)}))["true_peak_dbtp"]
                                   .toDouble() /
                               20));
    for (const char* name : {"track1.flac", "track2.flac"}) {
        SCOPED_TRACE(name);
        const QString tags = cli({"info", QString::fromStdString(out + "/" + name)}).out;
        EXPECT_TRUE(tags.contains("tag REPLAYGAIN_ALBUM_GAIN: 5.00 dB\n")) << tags.toStdString();
        EXPECT_TRUE(tags.contains("tag R128_ALBUM_GAIN: 0\n")) << tags.toStdString();
        const QRegularExpressionMatch peak =
            QRegularExpression("tag REPLAYGAIN_ALBUM_PEAK: ([0-9.]+)\n").match(tags);
        ASSERT_TRUE(peak.hasMatch()) << tags.toStdString();
        EXPECT_NEAR(peak.captured(1).toDouble(), highest, 2e-6);
    }
}

// A file that cannot be read is refused for what is wrong with it, in words, naming it:
// a FLAC stream that states a rate of 0 Hz, Speex in Ogg (which libsndfile does not
// decode); never a library's constant or its internal text.
TEST_F(CliLoudness, WhatIsWrongWithAnInputIsSaidOfTheInputInWords) {
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"/peer_corpus2/tinytag/zero_value_properties.flac", "a sample rate of 0 Hz"},
        {"/peer_corpus2/tinytag/invalid_second_streaminfo.flac", "a sample rate of 0 Hz"},
        {"/peer_corpus2/tinytag/bitrate_present.spx", "Speex"},
        {"/peer_corpus2/music-metadata/ogg/audio.speex.ogg", "Speex"},
    };
    const QString out = QString::fromStdString(dir_.file("out.flac"));
    for (const auto& c : cases) {
        const QString in = QString(WAVFX_PEER_CORPUS) + c.file;
        if (!std::filesystem::exists(in.toStdString()))
            GTEST_SKIP() << "no " << in.toStdString();
        for (const QStringList& args :
             {QStringList{"apply", "echo", in, out}, QStringList{"loudness", in},
              QStringList{"apply", "normalize", "--lufs", "-23", in, out}}) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const Outcome r = cli(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot read '" + in + "': "))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.why)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("nternal") || r.err.contains("FLAC__") ||
                         r.err.contains("libebur128"))
                << r.err.toStdString();
            EXPECT_EQ(cli_runner::lines(r.err).size(), 1);
            EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
        }
    }
}

// --dual-mono counts one channel twice: on a file of more it does nothing, and says so;
// an apply option may come before the effect, as -q may.
TEST_F(CliLoudness, DualMonoOfMoreThanOneChannelAndOptionsBeforeTheEffect) {
    const std::string stereo = dir_.file("stereo.wav"), out = dir_.file("out.wav");
    ASSERT_TRUE(fixtures::writeSound(stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                     sines({-20, -20}, 44100, 4)));
    const Outcome d = cli({"loudness", "--dual-mono", QString::fromStdString(stereo)});
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.out, cli({"loudness", QString::fromStdString(stereo)}).out);
    EXPECT_EQ(d.err, "wavfx-cli: warning: " + QString::fromStdString(stereo) +
                         ": --dual-mono does nothing: it has 2 channels, not one\n");
    for (const QStringList& args :
         {QStringList{"apply", "--dither", "normalize", "--db", "-1"},
          QStringList{"apply", "--json", "--encoding", "pcm24", "normalize", "--lufs", "-23"},
          QStringList{"apply", "-n", "--seed", "3", "--dither", "echo"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        std::filesystem::remove(out);
        const Outcome r =
            cli(args + QStringList{QString::fromStdString(stereo), QString::fromStdString(out)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(std::filesystem::exists(out));
    }
}

// Files measured at once (-j) give the lines of one at a time, in the files' order, the
// failures among them and standard input given twice.
TEST_F(CliLoudness, FilesMeasuredAtOnceGiveTheLinesOfOneAtATime) {
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        const std::string path = dir_.file("f" + std::to_string(i) + ".flac");
        std::vector<double> frames = quietNoise(i % 3 + 1, 44100, 0.5 + i * 0.4);
        for (double& x : frames)
            x *= 1 + i;
        ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, i % 3 + 1, 44100,
                                         frames));
        files << QString::fromStdString(path);
    }
    files.insert(5, QString::fromStdString(dir_.file("missing.wav")));
    files << "-"
          << "-";
    for (const QStringList& json : {QStringList{}, QStringList{"--json"}}) {
        const QString args = (QStringList{"loudness"} + json).join(' ');
        const Outcome one = cli_runner::shell("\"$0\" " + args + " -j 1 \"$@\" < \"$1\"", files);
        const Outcome many = cli_runner::shell("\"$0\" " + args + " -j 4 \"$@\" < \"$1\"", files);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(one.err.count("wavfx-cli: cannot read"), 2) << one.err.toStdString();
        EXPECT_EQ(one.out.count("Integrated loudness") + one.out.count("integrated_lufs"), 13);
    }
}
