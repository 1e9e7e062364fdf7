// wavfx-cli tag: ReplayGain 2.0 tags measured and written in place, no sample touched.
#include "metadata/metadata.h"
#include "sound_file/saving.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using cli_runner::cli;
using cli_runner::Outcome;

namespace {

QJsonObject jsonOf(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

// A file of `format` that libsndfile writes, with a TITLE tag where the container holds
// one, through the program's own writer (which keeps tags in every container).
void writeTagged(const std::string& path, int format, int rate, double scale) {
    SF_INFO info{};
    info.format = format;
    info.channels = 2;
    info.samplerate = rate;
    Samples noise = fixtures::noise(std::size_t(rate) * 4 * 2, 5);
    std::vector<double> frames(noise.begin(), noise.end());
    for (double& x : frames)
        x *= scale;
    wavfx::Metadata metadata;
    metadata.tags = {{"TITLE", "take 7"}};
    const std::unique_ptr<wavfx::Writer> writer = wavfx::openWriter(
        path, info, frames.size() / 2, {}, wavfx::Existing::Replace, false, std::nullopt, metadata);
    ASSERT_TRUE(writer->write(frames.data(), frames.size() / 2));
    ASSERT_EQ(writer->commit(), "");
}

// Where a FLAC stream's audio frames start: after "fLaC" and its metadata blocks.
std::size_t flacAudioStart(const std::string& bytes) {
    std::size_t at = bytes.find("fLaC") + 4;
    for (bool last = false; !last && at + 4 <= bytes.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        last = b[0] & 0x80;
        at += 4 + (std::size_t(b[1]) << 16 | std::size_t(b[2]) << 8 | b[3]);
    }
    return at;
}

std::string gainText(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", db);
    return text;
}

class CliTag : public testing::Test {
  protected:
    fixtures::TempDir dir_;
};

// Each container with a convention gets its track's tags, as `loudness` measures it:
// the gain against -18 LUFS (R128 against -23 in Q7.8 for Opus), the true peak as a
// ratio; its other tags, samples, FLAC audio frames, mode and times stay as they were,
// and no file is left beside it.
TEST_F(CliTag, EachConventionGetsItsTrackTagsAndKeepsEverythingElse) {
    const struct {
        const char* name;
        int format;
        int rate;
        const char* gainTag;
    } cases[] = {
        {"a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, "REPLAYGAIN_TRACK_GAIN"},
        {"b.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, "REPLAYGAIN_TRACK_GAIN"},
        {"c.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, "R128_TRACK_GAIN"},
        {"d.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, "REPLAYGAIN_TRACK_GAIN"},
        {"e.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 48000, "REPLAYGAIN_TRACK_GAIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        writeTagged(path, c.format, c.rate, 0.2);
        ::chmod(path.c_str(), 0640);
        const struct timespec old[2] = {{1000000000, 0}, {1200000000, 500}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        SF_INFO info;
        const std::vector<double> before = fixtures::framesOf(path, info);
        const std::string bytesBefore = fixtures::bytesOf(path);
        const QJsonObject measured =
            jsonOf(cli({"loudness", "--json", QString::fromStdString(path)}).out);

        const Outcome r = cli({"tag", "--json", QString::fromStdString(path)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        const QJsonObject tags = jsonOf(r.out)["tags"].toObject();
        const double lufs = measured["integrated_lufs"].toDouble();
        if (std::string(c.gainTag) == "R128_TRACK_GAIN") {
            EXPECT_EQ(tags[c.gainTag].toString().toInt(), std::lround(256 * (-23 - lufs)));
        } else {
            EXPECT_EQ(tags[c.gainTag].toString().toStdString(), gainText(-18 - lufs));
            EXPECT_NEAR(tags["REPLAYGAIN_TRACK_PEAK"].toString().toDouble(),
                        std::pow(10, measured["true_peak_dbtp"].toDouble() / 20), 1e-6);
        }
        const QString shown = cli({"info", QString::fromStdString(path)}).out;
        EXPECT_TRUE(shown.contains(QString(c.gainTag) + ": " + tags[c.gainTag].toString()))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("TITLE: take 7")) << shown.toStdString();

        SF_INFO after;
        const std::vector<double> samples = fixtures::framesOf(path, after);
        ASSERT_EQ(samples.size(), before.size());
        EXPECT_TRUE(
            std::equal(samples.begin(), samples.end(), before.begin(),
                       [](double a, double b) { return fixtures::bits(a) == fixtures::bits(b); }));
        if ((c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
            const std::string bytesAfter = fixtures::bytesOf(path);
            EXPECT_EQ(bytesAfter.substr(flacAudioStart(bytesAfter)),
                      bytesBefore.substr(flacAudioStart(bytesBefore)));
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(st.st_mtim.tv_nsec, 500);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// --album: every file gets the album's one gain and peak, the files measured as one
// programme (their blocks gated together); tagging again replaces the tags rather than
// adding more.
TEST_F(CliTag, AnAlbumGetsOneGainAndPeakAndTaggingAgainReplaces) {
    const std::string quiet = dir_.file("1.flac"), loud = dir_.file("2.wav");
    writeTagged(quiet, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 0.25);
    writeTagged(loud, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 0.5);
    for (int run = 0; run < 2; ++run) {
        const Outcome r = cli({"tag", "--album", "-j", "2", "--json", QString::fromStdString(quiet),
                               QString::fromStdString(loud)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QStringList lines = cli_runner::lines(r.out);
        ASSERT_EQ(lines.size(), 2);
        const QJsonObject a = jsonOf(lines[0])["tags"].toObject(),
                          b = jsonOf(lines[1])["tags"].toObject();
        EXPECT_EQ(a["REPLAYGAIN_ALBUM_GAIN"], b["REPLAYGAIN_ALBUM_GAIN"]);
        EXPECT_EQ(a["REPLAYGAIN_ALBUM_PEAK"], b["REPLAYGAIN_ALBUM_PEAK"]);
        EXPECT_EQ(b["REPLAYGAIN_ALBUM_PEAK"], b["REPLAYGAIN_TRACK_PEAK"]); // the louder's
        // Between the two tracks' gains, nearer the louder's.
        const auto db = [](const QJsonValue& text) {
            return text.toString().split(' ')[0].toDouble();
        };
        const double album = db(a["REPLAYGAIN_ALBUM_GAIN"]), gainA = db(a["REPLAYGAIN_TRACK_GAIN"]),
                     gainB = db(b["REPLAYGAIN_TRACK_GAIN"]);
        EXPECT_LT(album, gainA);
        EXPECT_GT(album, gainB);
        const QString shown = cli({"info", QString::fromStdString(loud)}).out;
        EXPECT_EQ(shown.count("REPLAYGAIN_ALBUM_GAIN"), 1) << shown.toStdString();
    }
}

// A container without a convention, a file that cannot be read, standard input: each
// refused with one line, the others still tagged; -n leaves a tagged file as it is.
TEST_F(CliTag, WhatCannotBeTaggedIsSaidAndLeftAsItIs) {
    const std::string flac = dir_.file("ok.flac"), w64 = dir_.file("x.w64"),
                      missing = dir_.file("missing.wav");
    writeTagged(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 0.3);
    ASSERT_TRUE(fixtures::writeSound(w64, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(44100, 0.25)));
    const std::string w64Before = fixtures::bytesOf(w64);
    const Outcome r = cli({"tag", QString::fromStdString(w64), QString::fromStdString(missing),
                           QString::fromStdString(flac)});
    EXPECT_EQ(r.status, 1);
    const QStringList errors = cli_runner::lines(r.err);
    ASSERT_EQ(errors.size(), 2) << r.err.toStdString();
    EXPECT_TRUE(
        errors[0].startsWith("wavfx-cli: cannot tag '" + QString::fromStdString(w64) + "': "))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("no convention for loudness tags"));
    EXPECT_TRUE(errors[1].startsWith("wavfx-cli: cannot read '" + QString::fromStdString(missing)))
        << errors[1].toStdString();
    EXPECT_EQ(fixtures::bytesOf(w64), w64Before);
    EXPECT_TRUE(r.out.contains("REPLAYGAIN_TRACK_GAIN")) << r.out.toStdString();

    const std::string tagged = fixtures::bytesOf(flac);
    const Outcome n = cli({"tag", "-n", QString::fromStdString(flac)});
    EXPECT_EQ(n.status, 0);
    EXPECT_TRUE(n.err.contains("it has loudness tags already: left as it is"))
        << n.err.toStdString();
    EXPECT_EQ(fixtures::bytesOf(flac), tagged);
    EXPECT_EQ(cli({"tag", "-"}).status, 2);
    EXPECT_EQ(cli({"tag", "--album", QString::fromStdString(missing), QString::fromStdString(flac)})
                  .status,
              1);
}

// The gains and peaks are loudgain's (-s s: it measures and writes nothing), within
// 0.01 dB, for tracks and for the album, in FLAC, Ogg Vorbis and WAV.
TEST_F(CliTag, GainsAndPeaksAgreeWithLoudgain) {
    if (cli_runner::run("sh", {"-c", "command -v loudgain"}).status != 0)
        GTEST_SKIP() << "no loudgain";
    QStringList files;
    const struct {
        const char* name;
        int format;
        double scale;
    } cases[] = {{"1.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.3},
                 {"2.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.2},
                 {"3.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.5}};
    for (const auto& c : cases) {
        writeTagged(dir_.file(c.name), c.format, 44100, c.scale);
        files << QString::fromStdString(dir_.file(c.name));
    }
    const Outcome theirs = cli_runner::run("loudgain", QStringList{"-q", "-a", "-O"} + files);
    ASSERT_EQ(theirs.status, 0) << theirs.err.toStdString();
    const Outcome ours = cli(QStringList{"tag", "--album", "--json"} + files);
    ASSERT_EQ(ours.status, 0) << ours.err.toStdString();
    const QStringList rows = cli_runner::lines(theirs.out), lines = cli_runner::lines(ours.out);
    ASSERT_EQ(lines.size(), 3);
    const auto number = [](const QString& text) { return text.split(' ')[0].toDouble(); };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // File, Loudness, Range, True_Peak, True_Peak_dBTP, Reference, Will_clip,
        // Clip_prevent, Gain, New_Peak, New_Peak_dBTP.
        const QStringList row = rows[i + 1].split('\t');
        ASSERT_GE(row.size(), 9) << rows[i + 1].toStdString();
        const QJsonObject tags = jsonOf(lines[i])["tags"].toObject();
        EXPECT_NEAR(number(tags["REPLAYGAIN_TRACK_GAIN"].toString()), number(row[8]), 0.01);
        EXPECT_NEAR(20 * std::log10(tags["REPLAYGAIN_TRACK_PEAK"].toString().toDouble()),
                    number(row[4]), 0.01);
    }
    const QStringList album = rows.last().split('\t');
    ASSERT_GE(album.size(), 9) << rows.last().toStdString();
    const QJsonObject tags = jsonOf(lines[0])["tags"].toObject();
    EXPECT_NEAR(number(tags["REPLAYGAIN_ALBUM_GAIN"].toString()), number(album[8]), 0.01);
    EXPECT_NEAR(20 * std::log10(tags["REPLAYGAIN_ALBUM_PEAK"].toString().toDouble()),
                number(album[4]), 0.01);
}

// A run ended at any moment leaves the old file whole: ended as the tagged file is
// flushed, before its rename, the file is as it was and nothing is left beside it.
TEST_F(CliTag, AnEndedRunLeavesTheOldFileWhole) {
    if (cli_runner::run("strace", {"-V"}).status != 0)
        GTEST_SKIP() << "strace is missing";
    const std::string path = dir_.file("a.flac");
    writeTagged(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 0.3);
    const std::string before = fixtures::bytesOf(path);
    const Outcome r = cli_runner::run("env", {"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o",
                                              QString::fromStdString(dir_.file("trace")), "-e",
                                              "trace=fsync", "-e", "inject=fsync:signal=TERM",
                                              WAVFX_CLI, "tag", QString::fromStdString(path)});
    EXPECT_EQ(r.status, 143) << r.err.toStdString();
    EXPECT_EQ(fixtures::bytesOf(path), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".wavfx-", 0), 0u) << entry.path();
}

} // namespace
