// wavfx-cli on the files of the real world: every encoding libsndfile reads, standard
// input and output, damaged and open-ended headers, interrupted runs, failing outputs.
#include "effects/effects.h"
#include "sound_file/loading.h"
#include "sound_file/reader.h"
#include "sound_file/saving.h"
#include "stats/stats_report.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <FLAC/stream_encoder.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

using fixtures::bits;
using namespace cli_runner;

namespace {

struct Command {
    QStringList args;                              // after "apply", or {"stats"}
    std::function<Samples(const Samples&)> effect; // none for stats
};

const std::vector<Command>& streamedCommands() {
    static const std::vector<Command> commands = {
        {{"stats"}, nullptr},
        {{"remove-dc"}, [](const Samples& x) { return removeDc(x); }},
        {{"normalize", "--db", "-1"}, [](const Samples& x) { return normalize(x, -1.0); }},
        {{"amplify", "--peak", "0.8"}, [](const Samples& x) { return amplify(x, 0.8); }},
        {{"reverse"}, [](const Samples& x) { return reverse(x); }},
        {{"echo", "--delay", "50"},
         [](const Samples& x) {
             return echo(x, {4, 50.0, 0.5});
         }},
        {{"speed", "--rate", "0.7"}, [](const Samples& x) { return changeSpeed(x, 0.7); }},
        {{"snips", "--length", "60", "--reps", "3", "--seed", "3"},
         [](const Samples& x) {
             return randomSnips(x, {60, 3}, seededRandomInt(3));
         }},
    };
    return commands;
}

class CliFiles : public testing::Test {
  protected:
    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }

    // Runs one command on `input` (a path, or "-" with `feed` as a shell command whose
    // output is piped in) and checks its result (--as-window) against the window's on
    // `asRead`.
    void expectAsInMemory(const Command& c, const QString& input, const Samples& asRead,
                          const QString& feed = {}) {
        const QString out = file("out.wav");
        QFile::remove(out);
        const bool stats = c.args[0] == "stats";
        const QStringList args =
            (stats ? QStringList{"stats"}
                   : QStringList{"apply"} + c.args + QStringList{"--as-window"}) +
            QStringList{input} + (stats ? QStringList{} : QStringList{out});
        const Outcome r = feed.isEmpty() ? cli(args) : shell(feed + " | exec \"$0\" \"$@\"", args);
        const std::string what = (feed + " " + args.join(' ')).toStdString();
        ASSERT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("ends after")) << what << ": " << r.err.toStdString();
        if (stats) {
            EXPECT_EQ(lines(r.out).mid(0, 9), statsLines(summarize(asRead))) << what;
            return;
        }
        const Samples saved = wavfx::loadSound(out.toStdString()).samples;
        const Samples expected = c.effect(asRead);
        ASSERT_EQ(saved.size(), expected.size()) << what;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(bits(saved[i]), bits(expected[i])) << what << " at " << i;
    }

    fixtures::TempDir dir_;
};

struct Encoding {
    const char* name;
    int format;
    int channels;
    int rate;
};

// Every command gives the window's bits of the samples as read (--as-window), from the
// file and from a pipe, whether libsndfile can seek the encoding exactly or not.
TEST_F(CliFiles, EveryEncodingThroughEveryCommandFromAFileAndAPipe) {
    const Encoding encodings[] = {
        {"pcm-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 44100},
        {"pcm-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
        {"pcm-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100},
        {"pcm-32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 44100},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100},
        {"double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100},
        {"gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 8000},
        {"ima-adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 44100},
        {"ms-adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 44100},
        {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 44100},
        {"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 44100},
        {"g721.wav", SF_FORMAT_WAV | SF_FORMAT_G721_32, 1, 44100},
        {"dwvw.aiff", SF_FORMAT_AIFF | SF_FORMAT_DWVW_16, 1, 44100},
        {"pcm-16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100},
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.name);
        const std::string path = dir_.file(e.name);
        const Samples noise = fixtures::noise(20011 * std::size_t(e.channels), 21);
        std::vector<double> frames(noise.begin(), noise.end());
        for (double& v : frames)
            v *= 0.5;
        ASSERT_TRUE(fixtures::writeSound(path, e.format, e.channels, e.rate, frames)) << e.name;
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << read.failure;
        ASSERT_GT(read.samples.size(), 10000u);
        for (const Command& c : streamedCommands()) {
            expectAsInMemory(c, QString::fromStdString(path), read.samples);
            expectAsInMemory(c, "-", read.samples, "cat '" + QString::fromStdString(path) + "'");
        }
    }
}

// A FLAC file's STREAMINFO with the total sample count set to 0, "unknown".
void forgetFlacLength(const std::string& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[5];
    f.seekg(21);
    f.read(bytes, 5);
    bytes[0] = char(bytes[0] & 0xF0);
    std::fill(bytes + 1, bytes + 5, 0);
    f.seekp(21);
    f.write(bytes, 5);
}

void truncateTo(const std::string& path, std::uintmax_t bytes) {
    std::filesystem::resize_file(path, bytes);
}

// Headers that leave the length open, or claim more than the file holds: the samples as
// read are what the file delivers, read to its end; a shortfall is one warning line.
TEST_F(CliFiles, OpenEndedAndDamagedFilesGiveWhatTheyHold) {
    const Samples noise = fixtures::noise(100000, 4);
    std::vector<double> x(noise.begin(), noise.end());

    const std::string open = dir_.file("open-ended.flac");
    ASSERT_TRUE(fixtures::writeSound(open, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, x));
    forgetFlacLength(open);
    ASSERT_EQ(wavfx::Reader(open).info().frames, SF_COUNT_MAX);
    const std::string headerOnly = dir_.file("header-only.flac");
    std::filesystem::copy_file(open, headerOnly);
    truncateTo(headerOnly, 42);

    const std::string cutFlac = dir_.file("cut.flac");
    ASSERT_TRUE(fixtures::writeSound(cutFlac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, x));
    truncateTo(cutFlac, std::filesystem::file_size(cutFlac) / 2);
    // NIST's header counts its samples in text, which libsndfile does not check.
    const std::string cutNist = dir_.file("cut.nist");
    ASSERT_TRUE(fixtures::writeSound(cutNist, SF_FORMAT_NIST | SF_FORMAT_PCM_16, 1, 44100, x));
    truncateTo(cutNist, std::filesystem::file_size(cutNist) / 2);
    // An Ogg stream without its last pages, cut to 90 % and to half (which libsndfile
    // decodes to nothing at all), and a VOC file cut within its block: each knows it was
    // cut, not by how much.
    std::vector<std::string> cutWithoutACount;
    for (const auto& [name, format, part] :
         {std::tuple{"cut90.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.9},
          std::tuple{"cut50.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.5},
          std::tuple{"cut.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 0.5}}) {
        cutWithoutACount.push_back(dir_.file(name));
        ASSERT_TRUE(fixtures::writeSound(cutWithoutACount.back(), format, 1, 44100, x));
        truncateTo(
            cutWithoutACount.back(),
            std::uintmax_t(double(std::filesystem::file_size(cutWithoutACount.back())) * part));
    }

    struct Case {
        std::string path;
        enum { Whole, Claimed, Cut } kind; // cut short of a header's claim, or of no count
    };
    for (const Case& c :
         {Case{open, Case::Whole}, Case{headerOnly, Case::Whole}, Case{cutFlac, Case::Claimed},
          Case{cutNist, Case::Claimed}, Case{cutWithoutACount[0], Case::Cut},
          Case{cutWithoutACount[1], Case::Cut}, Case{cutWithoutACount[2], Case::Cut}}) {
        SCOPED_TRACE(c.path);
        const wavfx::ReadResult read = wavfx::loadSound(c.path);
        ASSERT_TRUE(read.ok()) << read.failure;
        const QString path = QString::fromStdString(c.path);
        EXPECT_EQ(read.samples.size() == 100000u, c.path == open);
        const QString count = QString::number(read.samples.size());
        const QString warning = c.kind == Case::Whole ? QString()
                                : c.kind == Case::Claimed
                                    ? "wavfx-cli: warning: " + path + " ends after " + count +
                                          " of 100000 frames; the rest is missing\n"
                                    : "wavfx-cli: warning: " + path +
                                          " was cut short: it ends after " + count +
                                          " frames; the rest is missing\n";
        EXPECT_EQ(read.warnings.size(), c.kind == Case::Whole ? 0u : 1u);
        for (const Command& c2 : streamedCommands()) {
            const QString out = file("out.wav");
            const bool stats = c2.args[0] == "stats";
            const Outcome r =
                cli((stats ? QStringList{"stats"}
                           : QStringList{"apply"} + c2.args + QStringList{"--as-window"}) +
                    QStringList{path} + (stats ? QStringList{} : QStringList{out}));
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(r.err, warning) << c2.args.join(' ').toStdString();
            if (!stats) {
                const Samples saved = wavfx::loadSound(out.toStdString()).samples;
                EXPECT_EQ(fixtures::values(saved), fixtures::values(c2.effect(read.samples)))
                    << c2.args.join(' ').toStdString();
            }
        }
    }
}

// A FLAC stream whose frames are all lost (its sync lost from the start) gives nothing,
// and says that nothing of it could be decoded, whatever reads it.
TEST_F(CliFiles, AFlacOfWhichNothingDecodesSaysSo) {
    const Samples noise = fixtures::noise(20000, 3);
    const std::string path = dir_.file("lost-sync.flac");
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    forgetFlacLength(path);
    std::string bytes = fixtures::bytesOf(path);
    // Past the metadata blocks (each a flag and a 24-bit size), every byte is the same.
    std::size_t at = 4;
    for (bool last = false; !last && at + 4 <= bytes.size();) {
        last = (static_cast<unsigned char>(bytes[at]) & 0x80) != 0;
        at += 4 + (std::size_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                   std::size_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                   static_cast<unsigned char>(bytes[at + 3]));
    }
    ASSERT_LT(at, bytes.size());
    std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.end(), '1');
    std::ofstream(path, std::ios::binary) << bytes;

    const QString name = QString::fromStdString(path);
    const QString warning =
        "wavfx-cli: warning: " + name + " is damaged: none of its frames could be decoded\n";
    const wavfx::ReadResult read = wavfx::loadSound(path);
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(read.samples.size(), 0u);
    for (const QStringList& args :
         {QStringList{"stats", name}, QStringList{"apply", "reverse", name, file("o.wav")},
          QStringList{"apply", "echo", name, file("o.wav")},
          QStringList{"apply", "speed", "--as-window", name, file("o.wav")}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, warning) << args.join(' ').toStdString();
    }
}

// MPEG audio inside a WAV file (format 0x55) states no count of its own frames:
// libsndfile's estimate from the data's size is no claim, and a whole file is not said
// to be cut; one whose data chunk is cut short is.
TEST_F(CliFiles, MpegInsideAWavIsCutOnlyWhereItsDataIs) {
    const std::string mp3 = dir_.file("take.mp3");
    const Samples noise = fixtures::noise(44100, 9);
    ASSERT_TRUE(fixtures::writeSound(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    std::string frames = fixtures::bytesOf(mp3);
    // Past an ID3v2 tag, if any (its size in four 7-bit bytes).
    if (frames.compare(0, 3, "ID3") == 0) {
        std::size_t tag = 10;
        for (int i = 6; i < 10; ++i)
            tag += std::size_t(static_cast<unsigned char>(frames[std::size_t(i)])) << (7 * (9 - i));
        frames.erase(0, tag);
    }
    const auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * i));
        return out;
    };
    // MPEGLAYER3WAVEFORMAT: 0x55, mono, 44100 Hz, then its 12 bytes of MPEG fields.
    const std::string fmt = le(0x55, 2) + le(1, 2) + le(44100, 4) + le(16000, 4) + le(1, 2) +
                            le(0, 2) + le(12, 2) + le(1, 2) + le(2, 4) + le(417, 2) + le(1, 2) +
                            le(1393, 2);
    const std::string body = "WAVE" + ("fmt " + le(30, 4) + fmt) +
                             ("fact" + le(4, 4) + le(44100, 4)) + "data" +
                             le(std::uint32_t(frames.size()), 4) + frames +
                             (frames.size() % 2 ? std::string(1, '\0') : "");
    const std::string wav = dir_.file("mpeg.wav");
    std::ofstream(wav, std::ios::binary) << "RIFF" << le(std::uint32_t(body.size()), 4) << body;

    const wavfx::ReadResult whole = wavfx::loadSound(wav);
    ASSERT_TRUE(whole.ok()) << whole.failure;
    EXPECT_GT(whole.samples.size(), 40000u);
    EXPECT_EQ(whole.warnings, std::vector<std::string>{}) << whole.warnings.front();
    std::filesystem::resize_file(wav, std::filesystem::file_size(wav) / 2);
    const wavfx::ReadResult cut = wavfx::loadSound(wav);
    ASSERT_TRUE(cut.ok()) << cut.failure;
    EXPECT_EQ(cut.warnings, std::vector<std::string>{wav + " was cut short: it ends after " +
                                                     std::to_string(cut.samples.size()) +
                                                     " frames; the rest is missing"});
    const Outcome r = cli({"stats", QString::fromStdString(wav)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.err).size(), 1) << r.err.toStdString();

    // One that ffmpeg wrote (tinytag's test file), whose estimate is a frame more than
    // its data holds.
    const std::string peer = WAVFX_PEER_CORPUS "/peer_corpus2/tinytag/mp3_audio.wav";
    if (!std::filesystem::exists(peer))
        GTEST_SKIP() << "no " << peer;
    const wavfx::ReadResult ffmpeg = wavfx::loadSound(peer);
    EXPECT_EQ(ffmpeg.samples.size(), 46080u);
    EXPECT_EQ(ffmpeg.warnings, std::vector<std::string>{}) << ffmpeg.warnings.front();
}

// A FLAC stream of `samples` (whole numbers of `bits` bits, one channel after another in
// each frame) as libFLAC encodes it, its count of samples left open. With `framesOnly`,
// its frames alone, to follow another stream's; with `ogg`, in Ogg pages.
std::string flacStream(unsigned channels, unsigned rate, unsigned bits,
                       const std::vector<FLAC__int32>& samples, bool framesOnly, bool ogg = false) {
    std::string out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bits);
    const auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                          unsigned, unsigned, void* data) {
        static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    EXPECT_EQ(
        ogg ? FLAC__stream_encoder_init_ogg_stream(encoder, nullptr, write, nullptr, nullptr,
                                                   nullptr, &out)
            : FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out),
        FLAC__STREAM_ENCODER_INIT_STATUS_OK);
    EXPECT_TRUE(FLAC__stream_encoder_process_interleaved(encoder, samples.data(),
                                                         unsigned(samples.size() / channels)))
        << FLAC__stream_encoder_get_resolved_state_string(encoder);
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    if (framesOnly) {
        std::size_t at = 4;
        for (bool last = false; !last;) {
            const auto byte = [&](std::size_t i) {
                return unsigned(static_cast<unsigned char>(out[i]));
            };
            last = (byte(at) & 0x80) != 0;
            at += 4 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
        }
        out.erase(0, at);
    }
    return out;
}

// FLAC streams libsndfile refuses, of 12 or 20 bits, or in Ogg pages, are decoded by libFLAC
// alone: every sample, each scaled by its depth, and a result keeps them bit for bit.
TEST_F(CliFiles, FlacThatLibsndfileRefusesIsReadAll) {
    std::vector<FLAC__int32> samples(30000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = FLAC__int32((std::uint32_t(i) * 2654435761u) >> 22) - 512;
    const struct {
        const char* name;
        unsigned bits;
        bool ogg;
    } cases[] = {{"twelve.flac", 12, false}, {"twenty.flac", 20, false}, {"in-ogg.oga", 16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        std::ofstream(path, std::ios::binary)
            << flacStream(1, 44100, c.bits, samples, false, c.ogg);
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << read.failure;
        EXPECT_EQ(read.warnings, std::vector<std::string>{});
        ASSERT_EQ(read.samples.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(read.samples[i], samples[i] / double(1u << (c.bits - 1))) << i;
        const QString out = file("result.flac");
        ASSERT_EQ(cli({"apply", "reverse", QString::fromStdString(path), out}).status, 0);
        ASSERT_EQ(cli({"apply", "reverse", out, file("again.flac")}).status, 0);
        EXPECT_EQ(fixtures::values(wavfx::loadSound(dir_.file("again.flac")).samples),
                  fixtures::values(read.samples));
    }
}

// FLAC lets a stream change its form between frames. A change of rate or of depth is read
// on (each sample at its own frame's depth) and said; one of channels ends the sound,
// which has one count of them, and says that what follows was not read.
TEST_F(CliFiles, AFlacThatChangesItsFormSaysHow) {
    std::vector<FLAC__int32> first(10000), second(10000);
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = FLAC__int32((std::uint32_t(i) * 2654435761u) >> 20) - 2048;
        second[i] = FLAC__int32((i * 40503u) % 200) - 100;
    }
    std::vector<FLAC__int32> stereo;
    for (const FLAC__int32 x : second)
        stereo.insert(stereo.end(), {x, -x});
    const struct {
        const char* name;
        std::string bytes;
        std::size_t frames;
        std::string said;
    } cases[] = {
        {"rate.flac",
         flacStream(1, 44100, 16, first, false) + flacStream(1, 22050, 16, second, true), 20000,
         " changes its sample rate from 44100 to 22050 Hz at frame 10000 (0.227 s); all of it "
         "was read at 44100 Hz"},
        {"depth.flac",
         flacStream(1, 44100, 16, first, false) + flacStream(1, 44100, 8, second, true), 20000,
         " changes its bit depth from 16 to 8 bits at frame 10000 (0.227 s); all of it was "
         "read, each sample at its own depth"},
        {"channels.flac",
         flacStream(1, 44100, 16, first, false) + flacStream(2, 44100, 16, stereo, true), 10000,
         " changes from 1 to 2 channels at frame 10000 (0.227 s); what follows was not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << read.failure;
        ASSERT_EQ(read.samples.size(), c.frames);
        EXPECT_EQ(read.warnings, std::vector<std::string>{path + c.said});
        // The first stream's samples, then the second's.
        const bool eight = std::string(c.name) == "depth.flac";
        for (std::size_t i = 0; i < c.frames; ++i) {
            const double expected =
                i < 10000 ? first[i] / 32768.0 : second[i - 10000] / (eight ? 128.0 : 32768.0);
            ASSERT_EQ(read.samples[i], expected) << i;
        }
        // Every command that reads it through ends where the reader does (loudness, reading
        // a block of frames at a time, once asked libFLAC for more of an aborted stream
        // for ever).
        for (const char* command : {"stats", "loudness"}) {
            const Outcome r = cli({command, QString::fromStdString(path)});
            EXPECT_EQ(r.status, 0) << command;
            EXPECT_TRUE(r.err.startsWith(
                "wavfx-cli: warning: " + QString::fromStdString(path + c.said) + "\n"))
                << command << ": " << r.err.toStdString();
        }
    }
}

// A 16-bit mono FLAC file of noise, as libsndfile writes it, and its samples as read.
Samples noiseFlac(const std::string& path, std::size_t frames, std::uint32_t seed) {
    const Samples noise = fixtures::noise(frames, seed);
    EXPECT_TRUE(fixtures::writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    return wavfx::loadSound(path).samples;
}

// A FLAC stream holds more frames than its STREAMINFO counts: all are read, whatever
// reads them, and the difference is said.
TEST_F(CliFiles, AFlacThatHoldsMoreThanItCountsSaysSo) {
    const std::string path = dir_.file("counts-too-few.flac");
    const Samples whole = noiseFlac(path, 100000, 8);
    ASSERT_EQ(whole.size(), 100000u);
    // STREAMINFO's 36-bit count of samples: 40,000.
    std::string bytes = fixtures::bytesOf(path);
    bytes[21] = char(bytes[21] & 0xF0);
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(22 + i)] = char(40000u >> (24 - 8 * i));
    std::ofstream(path, std::ios::binary) << bytes;

    const QString name = QString::fromStdString(path);
    const QString warning = "wavfx-cli: warning: " + name +
                            " holds 100000 frames, more than the 40000 its header counts; all "
                            "were read\n";
    const wavfx::ReadResult read = wavfx::loadSound(path);
    EXPECT_EQ(fixtures::values(read.samples), fixtures::values(whole));
    for (const QStringList& args :
         {QStringList{"stats", name}, QStringList{"apply", "reverse", name, file("o.flac")},
          QStringList{"apply", "amplify", name, file("o.flac")},
          QStringList{"apply", "speed", "--rate", "2", name, file("o.flac")}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, warning) << args.join(' ').toStdString();
    }
    EXPECT_EQ(wavfx::loadSound(dir_.file("o.flac")).samples.size(), 50000u);
}

// A FLAC stream whose first frame is numbered 1, not 0 (valid, outside the streamable
// subset, as some encoders write it): nothing is missing, and nothing is said to be.
TEST_F(CliFiles, AFlacWhoseFramesAreNumberedFromOneIsWhole) {
    const std::string path = dir_.file("numbered-from-one.flac");
    const Samples written = noiseFlac(path, 4000, 6);
    ASSERT_EQ(written.size(), 4000u);
    std::string bytes = fixtures::bytesOf(path);
    const auto byte = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    std::size_t frame = 4;
    for (bool last = false; !last;) {
        last = (byte(frame) & 0x80) != 0;
        frame += 4 + (byte(frame + 1) << 16 | byte(frame + 2) << 8 | byte(frame + 3));
    }
    // One frame, to the end of the file: its number (UTF-8 coded) becomes 1, after which
    // come the block size and the rate where their codes ask for them, then the header's
    // CRC-8; the frame's CRC-16 closes the file.
    ASSERT_EQ(byte(frame), 0xFFu);
    ASSERT_EQ(byte(frame + 4), 0u);
    bytes[frame + 4] = 1;
    const unsigned sizeCode = byte(frame + 2) >> 4, rateCode = byte(frame + 2) & 0xF;
    const std::size_t crc8At = frame + 5 +
                               (sizeCode == 6   ? 1
                                : sizeCode == 7 ? 2
                                                : 0) +
                               (rateCode == 12                     ? 1
                                : rateCode == 13 || rateCode == 14 ? 2
                                                                   : 0);
    const auto crc = [&](std::size_t from, std::size_t to, unsigned poly, int width) {
        unsigned value = 0;
        const unsigned top = 1u << (width - 1), mask = (1u << width) - 1;
        for (std::size_t i = from; i < to; ++i) {
            value ^= byte(i) << (width - 8);
            for (int bit = 0; bit < 8; ++bit)
                value = (value & top ? (value << 1) ^ poly : value << 1) & mask;
        }
        return value;
    };
    bytes[crc8At] = char(crc(frame, crc8At, 0x07, 8));
    const unsigned crc16 = crc(frame, bytes.size() - 2, 0x8005, 16);
    bytes[bytes.size() - 2] = char(crc16 >> 8);
    bytes[bytes.size() - 1] = char(crc16 & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;

    const wavfx::ReadResult read = wavfx::loadSound(path);
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(fixtures::values(read.samples), fixtures::values(written));
    EXPECT_EQ(read.warnings, std::vector<std::string>{});
    const Outcome r = cli({"stats", QString::fromStdString(path)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// A whole Ogg stream, however short, is not said to be cut: its last page ends it
// (libsndfile notes a missing end-of-stream flag for SoX's short files all the same).
// Bytes after that page, a capture pattern among them, are not the stream.
TEST_F(CliFiles, WholeOggStreamsAreNotCut) {
    for (const char* seconds : {"0.3", "0.8", "2"}) {
        const QString path = file(std::string("sox-") + seconds + ".ogg");
        ASSERT_EQ(run("sox",
                      {"-R", "-n", "-r", "44100", "-c", "1", path, "synth", seconds, "sine", "440"})
                      .status,
                  0);
        const QString followed = file(std::string("followed-") + seconds + ".ogg");
        std::filesystem::copy_file(path.toStdString(), followed.toStdString());
        std::ofstream(followed.toStdString(), std::ios::app | std::ios::binary)
            << "TAG" << std::string(40, '\0') << "OggS" << std::string(49, 'x');
        for (const QString& whole : {path, followed}) {
            const wavfx::ReadResult read = wavfx::loadSound(whole.toStdString());
            ASSERT_TRUE(read.ok()) << read.failure;
            EXPECT_EQ(read.samples.size(), std::size_t(std::stod(seconds) * 44100 + 0.5))
                << whole.toStdString();
            EXPECT_EQ(read.warnings, std::vector<std::string>{}) << whole.toStdString();
        }
    }
}

// libmpg123 prints notes of its own on a damaged MP3: they do not bury wavfx-cli's one
// line.
TEST_F(CliFiles, DecoderNotesDoNotReachStandardError) {
    const std::string mp3 = dir_.file("damaged.mp3");
    const Samples noise = fixtures::noise(132300, 5);
    ASSERT_TRUE(fixtures::writeSound(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    {
        std::fstream f(mp3, std::ios::in | std::ios::out | std::ios::binary);
        for (std::streamoff at = 600; at < 4000; at += 37) {
            f.seekp(at);
            f.put(char(at * 7));
        }
    }
    truncateTo(mp3, std::filesystem::file_size(mp3) / 2);
    for (const QStringList& args :
         {QStringList{"stats", QString::fromStdString(mp3)},
          QStringList{"apply", "reverse", QString::fromStdString(mp3), file("out.wav")}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(lines(r.err).size(), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("wavfx-cli: warning: ")) << r.err.toStdString();
    }
}

// Standard output takes a WAV stream whose header is written first; a pipeline of two
// commands gives the bits of the two run through a file, and no file named "-" appears.
TEST_F(CliFiles, StandardOutputInAPipeline) {
    const std::string in = dir_.file("in-44100-1-16.wav");
    const Samples noise = fixtures::noise(150001, 8);
    std::vector<double> x(noise.begin(), noise.end());
    for (double& v : x)
        v *= 0.5; // room for the offset removed, so that no sample clips
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, x));
    const QString middle = file("middle.wav"), viaFile = file("via-file.wav"),
                  viaPipe = file("via-pipe.wav");
    ASSERT_EQ(cli({"apply", "remove-dc", QString::fromStdString(in), middle}).status, 0);
    ASSERT_EQ(cli({"apply", "normalize", "--db", "-1", middle, viaFile}).status, 0);
    const Outcome r =
        shell("cd \"$3\" && \"$0\" apply remove-dc \"$1\" - | \"$0\" apply normalize "
              "--db -1 - \"$2\"",
              {QString::fromStdString(in), viaPipe, QString::fromStdString(dir_.path())});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(fixtures::values(wavfx::loadSound(viaPipe.toStdString()).samples),
              fixtures::values(wavfx::loadSound(viaFile.toStdString()).samples));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("-")));

    // The stream itself is a WAV file in the input's encoding.
    const Outcome toFile = shell("\"$0\" apply reverse \"$1\" - > \"$2\"",
                                 {QString::fromStdString(in), file("stream.wav")});
    ASSERT_EQ(toFile.status, 0);
    const wavfx::ReadResult stream = wavfx::loadSound(file("stream.wav").toStdString());
    EXPECT_EQ(stream.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(fixtures::values(stream.samples),
              fixtures::values(reverse(wavfx::loadSound(in).samples)));
}

// µ-law and A-law are kept on standard output too, in the bytes a file of them gets.
TEST_F(CliFiles, G711OnStandardOutputIsTheFilesBytes) {
    for (const int encoding : {SF_FORMAT_ULAW, SF_FORMAT_ALAW}) {
        const std::string in = dir_.file("g711.wav");
        const Samples noise = fixtures::noise(2 * 30001, 9);
        std::vector<double> x(noise.begin(), noise.end());
        x[7] = 1.5; // clipped, and counted, in both
        ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | encoding, 2, 8000, x));
        const QString viaFile = file("via-file.wav"), viaStream = file("via-stream.wav");
        const Outcome f =
            cli({"apply", "echo", "--delay", "20", QString::fromStdString(in), viaFile});
        ASSERT_EQ(f.status, 0) << f.err.toStdString();
        const Outcome s = shell("\"$0\" apply echo --delay 20 \"$1\" - > \"$2\"",
                                {QString::fromStdString(in), viaStream});
        ASSERT_EQ(s.status, 0) << s.err.toStdString();
        EXPECT_EQ(wavfx::loadSound(viaStream.toStdString()).info.format, SF_FORMAT_WAV | encoding);
        std::ifstream a(viaFile.toStdString(), std::ios::binary),
            b(viaStream.toStdString(), std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) ==
                    std::string(std::istreambuf_iterator<char>(b), {}))
            << std::hex << encoding;
    }
}

// A signal during a long write ends the run as shells expect and leaves no temporary
// file; the file that was there stays as it was.
TEST_F(CliFiles, SignalsDuringAWriteLeaveNothingBehind) {
    const std::string in = dir_.file("sparse-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSparseRf64(in, std::uint64_t(44100) * 2 * 600)); // 10 minutes
    const QString out = file("kept.wav");
    ASSERT_EQ(wavfx::saveWindowFile(out.toStdString(), fixtures::noise(100, 2)), "");
    for (const auto& [signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129},
          std::pair{SIGUSR1, 138}, std::pair{SIGUSR2, 140}, std::pair{SIGALRM, 142},
          std::pair{SIGXCPU, 152}}) {
        QProcess process;
        process.start(WAVFX_CLI, {"apply", "speed", "--rate", "0.1", "--as-window",
                                  QString::fromStdString(in), out});
        ASSERT_TRUE(process.waitForStarted());
        // Signals once the result is being written beside the old file.
        bool writing = false;
        for (int waited = 0; waited < 10000 && !writing; waited += 2) {
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
                writing |= entry.path().filename().string().rfind(".wavfx-", 0) == 0;
            QThread::msleep(2);
        }
        ASSERT_TRUE(writing);
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), status);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
        EXPECT_EQ(fixtures::values(wavfx::loadSound(out.toStdString()).samples),
                  fixtures::values(fixtures::noise(100, 2)));
    }
}

// Failures to write a report or a result are failures: exit 1 with the reason.
TEST_F(CliFiles, FailingOutputsAreReported) {
    const std::string in = dir_.file("in-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {0.5, -0.5}));
    const QString input = QString::fromStdString(in);
    Outcome r = shell("exec \"$0\" stats --json \"$1\" > /dev/full", {input});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wavfx-cli: cannot write the report: No space left on device\n");
    r = shell("exec \"$0\" info \"$1\" >&-", {input});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot write the report: ")) << r.err.toStdString();

    // A file size limit ends a write with "File too large", not the process.
    const Samples noise = fixtures::noise(100000, 3);
    const std::string longer = dir_.file("long-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSound(longer, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    r = shell("ulimit -f 16; exec \"$0\" apply echo \"$1\" \"$2\"",
              {QString::fromStdString(longer), file("limited.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("limited.wav")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);
}

// Names as the file system allows them: as long as a name may be, "-" and "--" in
// their places, a folder, control characters.
TEST_F(CliFiles, NamesAndArguments) {
    const std::string in = dir_.file("in-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {0.5, -0.25}));
    const QString input = QString::fromStdString(in);

    const QString longest = file(std::string(251, 'n') + ".wav"); // 255 bytes
    Outcome r = cli({"apply", "reverse", input, longest});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fixtures::values(wavfx::loadSound(longest.toStdString()).samples),
              (std::vector<double>{-0.25, 0.5}));

    const std::string dashed = dir_.file("-dashed.wav");
    std::filesystem::copy_file(in, dashed);
    for (const char* command : {"stats", "info"}) {
        r = cli({command, "--", QString::fromStdString(dashed)});
        EXPECT_EQ(r.status, 0) << command << ": " << r.err.toStdString();
    }

    r = cli({"stats", QString::fromStdString(dir_.path().string())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "wavfx-cli: cannot read '" + QString::fromStdString(dir_.path().string()) +
                         "': is a directory\n");

    r = cli({"stats", file("bad\nname\x1b[2J.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        r.err.startsWith("wavfx-cli: cannot read '" + file("bad\\x0aname\\x1b[2J.wav") + "': "))
        << r.err.toStdString();
    EXPECT_EQ(lines(r.err).size(), 1);
}

// The streamed commands hold a few MiB whatever the file's length: an hour of samples,
// 1.27 GB as doubles, is processed under a limit of 400 MB of address space. The file is
// sparse: it takes no room on disk.
TEST_F(CliFiles, AnHourLargerThanItsMemoryLimit) {
    const std::uint64_t frames = 44100ull * 3600;
    const std::string in = dir_.file("an-hour-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSparseRf64(in, frames * 2));
    const QString input = QString::fromStdString(in);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves its shadow memory up front: no address-space limit, and
    // only the lightest command, as it runs several times slower.
    const QString limit;
    const std::vector<QStringList> commands = {{"stats", input}};
#else
    const QString limit = "ulimit -v 400000; ";
    const std::vector<QStringList> commands = {
        {"stats", input},
        {"apply", "reverse", input, "/dev/null"},
        {"apply", "echo", input, "/dev/null"},
    };
#endif
    for (const QStringList& args : commands) {
        const Outcome r = shell(limit + "exec \"$0\" \"$@\"", args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        if (args[0] == "stats") {
            EXPECT_EQ(lines(r.out)[0], "Samples: " + QString::number(frames));
        }
    }
}

// Whatever the limit on memory, a run ends with a status and its line, never a signal:
// memory that runs out on a thread of a chain (reading ahead, measuring) reaches the
// run as a failure, and a failed run leaves neither OUT nor a partial file.
TEST_F(CliFiles, RunningOutOfMemoryIsAFailureNotACrash) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves its shadow memory up front";
#endif
    const std::string in = dir_.file("minute.wav"), out = dir_.file("out.wav");
    const Samples noise = fixtures::noise(44100 * 60 * 2, 9);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    const QStringList chain{"remove-dc", "normalize", "--lufs",  "-16",    "echo",
                            "--delay",   "200",       "speed",   "--rate", "0.9",
                            "--quality", "4",         "amplify", "--peak", "0.7"};
    const QString input = QString::fromStdString(in), output = QString::fromStdString(out);
    const std::vector<QStringList> commands = {
        QStringList{"apply", "echo", "--delay", "100", input, output},
        QStringList{"apply"} + chain + QStringList{input, output}, QStringList{"loudness", input}};
    for (const QStringList& command : commands)
        for (int megabytes = 60; megabytes <= 200; megabytes += 4) {
            SCOPED_TRACE(command.join(' ').toStdString() + " in " + std::to_string(megabytes) +
                         " MB");
            std::filesystem::remove(out);
            const Outcome r = shell(
                "ulimit -v " + QString::number(megabytes * 1000) + "; exec \"$0\" \"$@\"", command);
            ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << " " << r.err.toStdString();
            if (r.status == 1) {
                EXPECT_EQ(lines(r.err).size(), 1) << r.err.toStdString();
                EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot ")) << r.err.toStdString();
                EXPECT_FALSE(std::filesystem::exists(out));
            }
            for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
                EXPECT_NE(entry.path().filename().string().rfind(".wavfx-", 0), 0u) << entry.path();
        }
}

} // namespace

namespace {

// Samples that are not finite numbers: reading counts them in one warning, for the window
// as for each command, whether the file is read in place or from a pipe; each result says
// what became of them.
TEST(NonFiniteSamples, AreCountedInOneWarning) {
    fixtures::TempDir dir;
    const std::string path = dir.file("nan.wav");
    std::vector<double> x(1000, 0.25);
    x[10] = std::nan("");
    x[500] = -INFINITY;
    x[501] = INFINITY;
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, x));
    const std::string warning =
        path + " holds 3 samples that are not finite numbers (NaN or infinite)";
    EXPECT_EQ(wavfx::loadSound(path).warnings, std::vector<std::string>{warning});
    const QString in = QString::fromStdString(path),
                  out = QString::fromStdString(dir.file("o.wav"));
    const QString expected = "wavfx-cli: warning: " + QString::fromStdString(warning) + "\n";
    const QString kept = "wavfx-cli: warning: " + out +
                         ": the 3 samples that are not finite numbers were kept as "
                         "they are\n";
    const QString leftOut = "wavfx-cli: warning: " + out +
                            ": the 3 samples that are not finite numbers were left out of the "
                            "levels and were kept as they are\n";
    for (const auto& [args, said] :
         {std::pair{QStringList{"stats", in}, expected},
          std::pair{QStringList{"apply", "remove-dc", in, out}, expected + leftOut},
          std::pair{QStringList{"apply", "echo", in, out}, expected + kept},
          std::pair{QStringList{"apply", "snips", in, out}, expected + kept},
          std::pair{QStringList{"apply", "remove-dc", "--as-window", in, out}, expected},
          std::pair{QStringList{"apply", "reverse", "--quiet", in, out}, QString()}}) {
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, said) << args.join(' ').toStdString();
    }
    const Outcome r = shell("\"$0\" apply normalize - \"$2\" < \"$1\"", {in, out});
    EXPECT_EQ(r.err, "wavfx-cli: warning: - holds 3 samples that are not finite numbers (NaN or "
                     "infinite)\nwavfx-cli: warning: " +
                         out +
                         ": the 3 samples that are not finite numbers were left out of the "
                         "levels and were kept as they are\n");
}

// One bad sample does not spoil a file: Remove DC, Normalize and Amplify take their levels
// from the finite samples, as SoX's gain does; the window's result keeps the window's
// arithmetic, which the bad samples decide.
TEST(NonFiniteSamples, DoNotDecideTheLevels) {
    fixtures::TempDir dir;
    const std::string path = dir.file("nan.wav");
    std::vector<double> x(1000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.1 + 0.25 * std::sin(double(i) * 0.1);
    std::vector<double> bad = x;
    bad[10] = std::nan("");
    bad[500] = INFINITY;
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, bad));
    const std::string finitePath = dir.file("finite.wav");
    std::vector<double> finite;
    for (const double v : bad)
        if (std::isfinite(v))
            finite.push_back(v);
    ASSERT_TRUE(
        fixtures::writeSound(finitePath, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, finite));
    for (const QStringList& effect :
         {QStringList{"remove-dc"}, QStringList{"normalize", "--db", "-1"},
          QStringList{"amplify", "--peak", "0.5"}}) {
        SCOPED_TRACE(effect.join(' ').toStdString());
        const std::string out = dir.file("out.wav"), reference = dir.file("reference.wav");
        ASSERT_EQ(cli(QStringList{"apply"} + effect +
                      QStringList{QString::fromStdString(path), QString::fromStdString(out)})
                      .status,
                  0);
        ASSERT_EQ(
            cli(QStringList{"apply"} + effect +
                QStringList{QString::fromStdString(finitePath), QString::fromStdString(reference)})
                .status,
            0);
        // The finite samples are those of the same effect on the finite samples alone.
        const Samples result = wavfx::loadSound(out).samples,
                      expected = wavfx::loadSound(reference).samples;
        ASSERT_EQ(result.size(), 1000u);
        std::vector<double> kept;
        for (std::size_t i = 0; i < result.size(); ++i)
            if (i != 10 && i != 500)
                kept.push_back(result[i]);
        EXPECT_EQ(kept, fixtures::values(expected));
        EXPECT_TRUE(std::isnan(result[10]));
        // The window's arithmetic: the bad samples decide every level.
        ASSERT_EQ(cli(QStringList{"apply"} + effect +
                      QStringList{"--as-window", QString::fromStdString(path),
                                  QString::fromStdString(out)})
                      .status,
                  0);
        const Samples window = wavfx::loadSound(out).samples;
        ASSERT_EQ(window.size(), 1000u);
        EXPECT_NE(fixtures::bits(window[0]), fixtures::bits(result[0])) << "the window's result";
    }
}

} // namespace
