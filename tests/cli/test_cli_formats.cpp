// wavfx-cli keeps what it is given: each result has its input's channels, rate,
// container and encoding, unless its name or --encoding asks for another, and each of
// its channels is the effect of that channel as read.
#include "effects/effects.h"
#include "sound_file/loading.h"
#include "stats/stats_summary.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using fixtures::bits;
using namespace cli_runner;

namespace {

struct Input {
    const char* name;
    int format;
    int channels;
    int rate;
};

struct Case {
    QStringList args;
    EffectSettings settings;
};

Case effectCase(QStringList args, void (*set)(EffectSettings&) = nullptr) {
    Case c{std::move(args), {}};
    if (set)
        set(c.settings);
    return c;
}

Samples channelOf(const std::vector<double>& frames, int channels, int c) {
    Samples x(frames.size() / std::size_t(channels));
    for (std::size_t f = 0; f < x.size(); ++f)
        x[f] = frames[f * std::size_t(channels) + std::size_t(c)];
    return x;
}

// A value as an encoding of `bits` bits stores it and libsndfile reads it back: rounded
// to the nearest step, clipped to the range.
double stored(double y, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    const double q = std::fmin(std::fmax(std::nearbyint(y * scale), -scale), scale - 1.0);
    return double(std::int64_t(q)) / scale; // an integer has no -0
}

// The result expected of an effect on each channel: the effect's run over that channel
// alone, at the file's rate, given its own summary (Remove DC) or the levels of all
// channels (Normalize, Amplify).
std::vector<Samples> expectedChannels(const EffectHandler& effect, const EffectSettings& settings,
                                      const std::vector<double>& frames, int channels, int rate) {
    StatsSummary all;
    all.add(frames.data(), frames.size());
    std::vector<Samples> result;
    for (int c = 0; c < channels; ++c) {
        const Samples x = channelOf(frames, channels, c);
        Measured measured(all);
        if (effect.measure == Measure::Mean)
            measured = Measured(summarize(x));
        const auto run = effect.start(x.size(), rate, settings, &measured);
        MemorySource source(x);
        Samples y(std::size_t(run->length()));
        run->flow(0, y.size(), y.data(), source);
        result.push_back(std::move(y));
    }
    return result;
}

class CliFormats : public testing::Test {
  protected:
    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }
    std::string make(const Input& input, std::size_t frames, double level = 0.9) {
        const std::string path = dir_.file(input.name);
        const Samples noise = fixtures::noise(frames * std::size_t(input.channels), 31);
        std::vector<double> x(noise.begin(), noise.end());
        for (double& v : x)
            v *= level;
        EXPECT_TRUE(fixtures::writeSound(path, input.format, input.channels, input.rate, x))
            << input.name;
        return path;
    }
    fixtures::TempDir dir_;
};

// Containers, encodings, channel counts and rates, through every effect: the result has
// the input's format and each channel the effect of that channel as read.
TEST_F(CliFormats, EachChannelKeepsItsFormatAndGetsTheEffect) {
    const Input inputs[] = {
        {"pcm16-1-44100.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
        {"pcm24-2-48000.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000},
        {"float-6-96000.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 6, 96000},
        {"pcm16-2-8000.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 8000},
        {"pcm32-6-44100.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 6, 44100},
        {"s8-2-8000.au", SF_FORMAT_AU | SF_FORMAT_PCM_S8, 2, 8000},
        {"double-1-48000.caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE, 1, 48000},
        {"double-1-44100.w64", SF_FORMAT_W64 | SF_FORMAT_DOUBLE, 1, 44100},
    };
    const Case cases[] = {
        effectCase({"remove-dc"}),
        effectCase({"normalize", "--db", "-1"}, [](EffectSettings& s) { s.normalizeDb = -1.0; }),
        effectCase({"amplify", "--peak", "0.8"}, [](EffectSettings& s) { s.amplifyPeak = 0.8; }),
        effectCase({"reverse"}),
        effectCase({"echo"}),
        effectCase({"echo", "--delay", "100", "--count", "1", "--damp", "0.7"},
                   [](EffectSettings& s) {
                       s.echo = {1, 100.0, 0.7};
                   }),
        effectCase({"speed", "--rate", "1.5"}, [](EffectSettings& s) { s.speedRate = 1.5; }),
        effectCase({"speed", "--rate", "0.7"}, [](EffectSettings& s) { s.speedRate = 0.7; }),
        effectCase({"snips", "--length", "60", "--reps", "3", "--seed", "5"},
                   [](EffectSettings& s) {
                       s.snips = {60, 3};
                       s.snipSeed = 5;
                   }),
    };
    for (const Input& input : inputs) {
        const std::string path = make(input, 9001);
        SF_INFO in{};
        const std::vector<double> frames = fixtures::framesOf(path, in);
        ASSERT_EQ(frames.size(), 9001u * std::size_t(input.channels)) << input.name;
        const int width = (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16   ? 16
                          : (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 24
                          : (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_32 ? 32
                          : (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_S8 ? 8
                                                                                : 0;
        for (const Case& c : cases) {
            const std::string what =
                std::string(input.name) + ": " + c.args.join(' ').toStdString();
            const EffectHandler& effect = *findEffect(c.args[0].toStdString());
            const std::string out = dir_.file(std::string("out-") + input.name);
            const Outcome r =
                cli(QStringList{"apply"} + c.args +
                    QStringList{QString::fromStdString(path), QString::fromStdString(out)});
            ASSERT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
            SF_INFO saved{};
            const std::vector<double> result = fixtures::framesOf(out, saved);
            EXPECT_EQ(saved.format, in.format) << what;
            EXPECT_EQ(saved.channels, in.channels) << what;
            EXPECT_EQ(saved.samplerate, in.samplerate) << what;
            const std::vector<Samples> expected =
                expectedChannels(effect, c.settings, frames, input.channels, input.rate);
            ASSERT_EQ(result.size(), expected[0].size() * std::size_t(input.channels)) << what;
            for (int ch = 0; ch < input.channels; ++ch)
                for (std::size_t f = 0; f < expected[0].size(); ++f) {
                    const double y = expected[std::size_t(ch)][f];
                    const double want = width ? stored(y, width)
                                        : (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT
                                            ? double(float(y))
                                            : y;
                    ASSERT_EQ(bits(result[f * std::size_t(input.channels) + std::size_t(ch)]),
                              bits(want))
                        << what << ", channel " << ch << ", frame " << f;
                }
            // A mono 44100 Hz sound of doubles gives the window's very bits.
            if (input.channels == 1 && input.rate == 44100 &&
                (in.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE) {
                const Samples window = applyEffect(effect, c.settings, channelOf(frames, 1, 0));
                ASSERT_EQ(fixtures::values(window),
                          std::vector<double>(result.begin(), result.end()))
                    << what;
            }
        }
    }
}

// The container comes from OUT's name, else the input's; the encoding is the input's
// where it is PCM, float, µ-law or A-law and the container holds it, else a lossless one;
// --encoding chooses another, and is refused, with nothing written, where the container
// cannot hold it. Standard output is WAV.
TEST_F(CliFormats, TheFormatOfTheResult) {
    struct Choice {
        Input input;
        const char* out;
        QStringList options;
        int format;          // 0: refused
        const char* refusal; // what the refusal says
    };
    const Choice choices[] = {
        {{"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
         "a.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         nullptr},
        {{"b.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000},
         "b.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
         nullptr},
        {{"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000},
         "c.wav",
         {},
         SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
         nullptr},
        {{"d.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 44100},
         "d.wav",
         {},
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         nullptr},
        {{"e.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
         "e.wav",
         {},
         SF_FORMAT_WAV | SF_FORMAT_ULAW,
         nullptr},
        {{"f.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
         "f.flac",
         {},
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         nullptr},
        {{"g.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100},
         "g.wav",
         {},
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         nullptr},
        {{"h.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
         "h.caf",
         {},
         SF_FORMAT_CAF | SF_FORMAT_FLOAT,
         nullptr},
        {{"i.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 44100},
         "i",
         {},
         SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
         nullptr},
        {{"j.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100},
         "j",
         {"--encoding", "float"},
         SF_FORMAT_WAV | SF_FORMAT_FLOAT,
         nullptr},
        {{"k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
         "k.flac",
         {"--encoding", "double"},
         0,
         "cannot hold 64-bit float samples"},
        {{"l.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
         "l.au",
         {"--encoding=pcm24"},
         SF_FORMAT_AU | SF_FORMAT_PCM_24,
         nullptr},
        {{"m.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000},
         "-",
         {},
         SF_FORMAT_WAV | SF_FORMAT_ULAW,
         nullptr},
        {{"n.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000},
         "-",
         {},
         SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
         nullptr},
        {{"o.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
         "-",
         {"--encoding", "double"},
         SF_FORMAT_WAV | SF_FORMAT_DOUBLE,
         nullptr},
        // A name whose extension names no container that is written is refused, as
        // SoX refuses it; Opus is Opus, at the rates it has.
        {{"p.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100},
         "p.m4a",
         {},
         0,
         ".m4a names no container wavfx-cli writes"},
        {{"q.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, "q.XYZ", {}, 0, ".xyz names no"},
        {{"r.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, "r.raw", {}, 0, ".raw names no"},
        {{"s.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000},
         "s.opus",
         {},
         SF_FORMAT_OGG | SF_FORMAT_OPUS,
         nullptr},
        {{"t.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
         "t.opus",
         {},
         0,
         "cannot hold Opus of 1 channel at 44100 Hz"},
        // ALAC is lossless: kept as it is.
        {{"u.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 44100},
         "u.caf",
         {},
         SF_FORMAT_CAF | SF_FORMAT_ALAC_16,
         nullptr},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(std::string(c.input.name) + " -> " + c.out);
        const std::string path = make(c.input, 3000, 0.5);
        const bool stream = std::string(c.out) == "-";
        const std::string out = stream ? dir_.file("stream.wav") : dir_.file(c.out);
        const QStringList args =
            QStringList{"apply", "reverse"} + c.options +
            QStringList{QString::fromStdString(path), stream ? "-" : QString::fromStdString(out)};
        const Outcome r =
            stream ? shell("exec \"$0\" \"$@\" > '" + QString::fromStdString(out) + "'", args)
                   : cli(args);
        if (c.format == 0) {
            EXPECT_EQ(r.status, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.refusal)) << r.err.toStdString();
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        SF_INFO saved{};
        const std::vector<double> result = fixtures::framesOf(out, saved);
        EXPECT_EQ(saved.format, c.format) << std::hex << saved.format;
        EXPECT_EQ(saved.channels, c.input.channels);
        EXPECT_EQ(saved.samplerate, c.input.rate);
        SF_INFO read{};
        EXPECT_EQ(result.size(), fixtures::framesOf(path, read).size())
            << "frames as the input decodes";
    }
}

// The format tag of a WAV file's format chunk, and its channel mask when it is extensible
// (0xFFFE), read from the bytes.
struct WavLayout {
    int tag = 0;
    std::optional<std::uint32_t> mask;
};
WavLayout layoutOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> b(4096);
    file.read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    b.resize(std::size_t(file.gcount()));
    const auto le = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | b[at + std::size_t(i)];
        return v;
    };
    for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + le(at + 4, 4) + (le(at + 4, 4) & 1)) {
        if (std::memcmp(&b[at], "fmt ", 4) != 0)
            continue;
        WavLayout layout{int(le(at + 8, 2)), std::nullopt};
        if (layout.tag == 0xFFFE)
            layout.mask = le(at + 8 + 20, 4);
        return layout;
    }
    return {};
}

// An extensible WAV (or RF64) file of 16-bit noise with the channel mask given, byte by
// byte, as other tools write one.
std::string writeExtensible(const std::string& path, int channels, std::uint32_t mask,
                            bool rf64 = false) {
    const std::uint32_t frames = 2000, block = std::uint32_t(channels) * 2;
    std::vector<unsigned char> h;
    const auto put = [&h](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
    const std::uint32_t riffSize = 4 + 48 + 8 + frames * block + (rf64 ? 36 : 0);
    tag(rf64 ? "RF64" : "RIFF");
    put(rf64 ? 0xFFFFFFFF : riffSize, 4);
    tag("WAVE");
    if (rf64) {
        // The 64-bit sizes of the file, the data and the frames; no table.
        tag("ds64");
        put(28, 4);
        put(riffSize, 4), put(0, 4), put(frames * block, 4), put(0, 4), put(frames, 4), put(0, 4);
        put(0, 4);
    }
    tag("fmt ");
    put(40, 4);
    put(0xFFFE, 2), put(std::uint32_t(channels), 2), put(44100, 4), put(44100 * block, 4);
    put(block, 2), put(16, 2), put(22, 2), put(16, 2), put(mask, 4);
    for (const unsigned char byte : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                     0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        h.push_back(byte);
    tag("data");
    put(rf64 ? 0xFFFFFFFF : frames * block, 4);
    for (std::uint32_t i = 0; i < frames * std::uint32_t(channels); ++i)
        put(std::uint32_t(std::int16_t((i * 2654435761u) >> 16)), 2);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
    return path;
}

// A WAV result keeps where its input's channels stand: an extensible input's channel
// mask, whatever it is (5.1 with side channels 0x60F, 0x603, none at all 0, from an
// extensible RF64 file too; an RF64 result keeps it as well); and from
// another container it is extensible where the convention asks for it (more than two
// channels, or more than 16 bits), with the usual mask for that many channels, as SoX
// writes it. A plain WAV stays plain. Written to standard output, the same bytes; and
// info --json says so.
TEST_F(CliFormats, AWavResultKeepsWhereItsChannelsStand) {
    struct Case {
        std::string input;
        int tag;
        std::optional<std::uint32_t> mask;
    };
    const Case cases[] = {
        {writeExtensible(dir_.file("side-5.1.wav"), 6, 0x60F), 0xFFFE, 0x60F},
        {writeExtensible(dir_.file("quad-sides.wav"), 4, 0x603), 0xFFFE, 0x603},
        {writeExtensible(dir_.file("no-positions.wav"), 2, 0), 0xFFFE, 0},
        {writeExtensible(dir_.file("no-positions.rf64"), 1, 0, true), 0xFFFE, 0},
        {make({"six.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 6, 48000}, 2000), 0xFFFE, 0x3F},
        {make({"deep.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000}, 2000), 0xFFFE, 0x3},
        {make({"three.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 3, 44100}, 2000), 0xFFFE, 0},
        {make({"cd.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100}, 2000), 1, std::nullopt},
        {make({"plain-six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 44100}, 2000), 1,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string out = dir_.file("result.wav"), streamed = dir_.file("streamed.wav");
        for (const char* effect : {"reverse", "amplify"}) {
            ASSERT_EQ(
                cli({"apply", effect, QString::fromStdString(c.input), QString::fromStdString(out)})
                    .status,
                0);
            const WavLayout layout = layoutOf(out);
            EXPECT_EQ(layout.tag, c.tag) << effect;
            EXPECT_EQ(layout.mask, c.mask) << effect;
            ASSERT_EQ(shell("exec \"$0\" \"$@\" > '" + QString::fromStdString(streamed) + "'",
                            {"apply", effect, QString::fromStdString(c.input), "-"})
                          .status,
                      0);
            EXPECT_TRUE(fixtures::bytesOf(streamed) == fixtures::bytesOf(out))
                << effect << ": standard output differs from the file";
        }
        // An extensible input's own mask goes into an RF64 result too.
        const bool ownMask =
            c.input.find(".wav") != std::string::npos || c.input.find(".rf64") != std::string::npos;
        if (c.mask && ownMask) {
            const std::string big = dir_.file("result.rf64");
            ASSERT_EQ(cli({"apply", "reverse", QString::fromStdString(c.input),
                           QString::fromStdString(big)})
                          .status,
                      0);
            EXPECT_EQ(layoutOf(big).mask, c.mask) << "RF64";
        }
        // info --json says where the channels of the result, and of the input, stand.
        const QString said =
            "\"channel_mask\":" + (c.mask ? QString::number(*c.mask) : QString("null")) + ",";
        EXPECT_TRUE(cli({"info", "--json", QString::fromStdString(out)}).out.contains(said));
        if (c.input.size() > 4 && c.input.substr(c.input.size() - 4) == ".wav" && c.mask) {
            EXPECT_TRUE(
                cli({"info", "--json", QString::fromStdString(c.input)}).out.contains(said));
        }
    }
}

// Data of an odd size is followed by a pad byte, which the RIFF size counts: standard
// output gives the bytes libsndfile writes in a file.
TEST_F(CliFormats, StandardOutputPadsDataOfAnOddSizeAsAFileDoes) {
    const Input inputs[] = {{"odd-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000},
                            {"odd-8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000},
                            {"odd-24-3.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 3, 48000}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string in = make(input, 1001);
        const std::string out = dir_.file("result.wav"), streamed = dir_.file("streamed.wav");
        ASSERT_EQ(cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)})
                      .status,
                  0);
        ASSERT_EQ(shell("exec \"$0\" \"$@\" > '" + QString::fromStdString(streamed) + "'",
                        {"apply", "reverse", QString::fromStdString(in), "-"})
                      .status,
                  0);
        EXPECT_EQ(fixtures::bytesOf(out).size() % 2, 0u);
        EXPECT_TRUE(fixtures::bytesOf(streamed) == fixtures::bytesOf(out))
            << "standard output differs from the file";
    }
}

// An AIFF result of an odd number of sample bytes (8-bit PCM, µ-law, 24-bit PCM) has its
// pad byte after them, counted in neither the SSND chunk's size nor, for one byte a frame,
// as a frame of COMM: nothing is added to the sound.
TEST_F(CliFormats, AnAiffResultOfAnOddSizeAddsNoFrame) {
    const Input inputs[] = {{"odd-8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 44100},
                            {"odd-8.au", SF_FORMAT_AU | SF_FORMAT_PCM_S8, 1, 44100},
                            {"odd-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100},
                            {"odd-8-3.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 3, 44100},
                            {"odd-ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 44100}};
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string in = make(input, 9);
        const std::string out = dir_.file("result.aiff");
        ASSERT_EQ(cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)})
                      .status,
                  0);
        const wavfx::ReadResult read = wavfx::loadSound(out);
        EXPECT_EQ(read.samples.size(), 9u);
        EXPECT_EQ(read.warnings, std::vector<std::string>{}) << read.warnings.front();
        const std::string bytes = fixtures::bytesOf(out);
        const std::size_t ssnd = bytes.find("SSND");
        ASSERT_NE(ssnd, std::string::npos);
        const auto byte = [&](std::size_t i) {
            return unsigned(static_cast<unsigned char>(bytes[i]));
        };
        const unsigned size =
            byte(ssnd + 4) << 24 | byte(ssnd + 5) << 16 | byte(ssnd + 6) << 8 | byte(ssnd + 7);
        // A byte a sample but for 24-bit PCM (µ-law's too).
        const unsigned width = (input.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 3 : 1;
        const unsigned sampleBytes = 9u * unsigned(input.channels) * width;
        EXPECT_EQ(size, 8 + sampleBytes);
        EXPECT_EQ(bytes.size() % 2, 0u);
    }
}

// A batch whose results could not hold the encoding asked for is refused before any
// job starts.
TEST_F(CliFormats, ABatchRefusesAnEncodingItsContainersCannotHold) {
    const std::string wav = make({"take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, 100);
    const std::string flac = make({"take.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100}, 100);
    const Outcome r = cli({"apply", "reverse", "--encoding", "double", "--out-dir", file("out"),
                           QString::fromStdString(wav), QString::fromStdString(flac)});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("cannot hold 64-bit float samples")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out/take.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out/take.flac")));
}

// A batch whose results' names name no container is refused before any job starts; so
// is --as-window's result under a name that asks for another container than WAV.
TEST_F(CliFormats, ANameThatAsksForWhatIsNotWrittenIsRefused) {
    const std::string wav = make({"take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100}, 100);
    const std::string voc = make({"take.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 44100}, 100);
    Outcome r = cli({"apply", "reverse", "--out-dir", file("out"), QString::fromStdString(wav),
                     QString::fromStdString(voc)});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(".voc names no container wavfx-cli writes")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out")));
    r = cli({"apply", "reverse", "--as-window", QString::fromStdString(wav), file("w.flac")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("--as-window writes a WAV file, not FLAC")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("w.flac")));
    r = cli({"apply", "reverse", "--as-window", QString::fromStdString(wav), file("w.wave")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// An empty result is a file its readers open, with no frames: FLAC and Ogg as libsndfile
// and this program read them back; MP3, which cannot hold one, is refused and nothing is
// written.
TEST_F(CliFormats, AnEmptyResultIsAFileOfNoFrames) {
    const std::string in = make({"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000}, 1000);
    for (const char* name : {"empty.flac", "empty.ogg", "empty.wav"}) {
        const QString out = file(name);
        const Outcome r = cli({"apply", "speed", "--rate", "0", QString::fromStdString(in), out});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err.toStdString();
        SF_INFO info{};
        SNDFILE* read = sf_open(out.toStdString().c_str(), SFM_READ, &info);
        ASSERT_NE(read, nullptr) << name << ": " << sf_strerror(nullptr);
        double frame[2];
        EXPECT_EQ(sf_readf_double(read, frame, 1), 0) << name;
        sf_close(read);
        EXPECT_EQ(info.channels, 2) << name;
        EXPECT_EQ(info.samplerate, 48000) << name;
    }
    const Outcome r =
        cli({"apply", "speed", "--rate", "0", QString::fromStdString(in), file("empty.mp3")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("an MP3 file cannot hold an empty result")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("empty.mp3")));
}

// An integer encoding holds what is in its range: beyond it a sample is clipped, and
// one warning counts them. Nothing clips where nothing passes the range.
TEST_F(CliFormats, ClippingIsCountedInOneWarning) {
    const std::string in = dir_.file("loud-float.wav");
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
                                     {0.5, 1.5, -2.0, 0.25, 1.0, -1.0, 32767.0 / 32768, 0.0}));
    const QString out = file("loud.wav");
    Outcome r = cli({"apply", "reverse", "--encoding", "pcm16", QString::fromStdString(in), out});
    ASSERT_EQ(r.status, 0);
    // 1.5, -2.0 and 1.0 (a step above 16-bit's highest); -1.0 is its lowest.
    EXPECT_EQ(lines(r.err), QStringList{"wavfx-cli: warning: " + out +
                                        ": 3 samples clipped to the 16-bit range"});
    SF_INFO saved{};
    EXPECT_EQ(fixtures::framesOf(out.toStdString(), saved),
              (std::vector<double>{32767.0 / 32768, 0.0, 32767.0 / 32768, -1.0, -1.0, 0.25, 0.5,
                                   32767.0 / 32768}));
    const std::string one = dir_.file("one-loud.wav");
    ASSERT_TRUE(fixtures::writeSound(one, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, {0.5, 1.5}));
    r = cli({"apply", "reverse", "--encoding", "pcm16", QString::fromStdString(one), out});
    EXPECT_EQ(lines(r.err),
              QStringList{"wavfx-cli: warning: " + out + ": 1 sample clipped to the 16-bit range"});
    r = cli({"apply", "reverse", QString::fromStdString(in), file("kept.wav")});
    EXPECT_TRUE(r.err.isEmpty()) << "floats hold any level: " << r.err.toStdString();
    r = cli({"apply", "amplify", "--peak", "0.5", "--encoding", "pcm24", QString::fromStdString(in),
             file("quiet.wav")});
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// The same input, options and seed give the same bytes, in every container.
TEST_F(CliFormats, TheSameRunGivesTheSameBytes) {
    const Input inputs[] = {
        {"r.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        {"r.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000},
        {"r.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 44100},
        {"r.caf", SF_FORMAT_CAF | SF_FORMAT_DOUBLE, 1, 44100},
        {"r.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 1, 8000},
        {"r.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 2, 8000},
    };
    static const char kPeak[] = "PEAK";
    auto bytes = [](const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    };
    for (const Input& input : inputs) {
        const QString path = QString::fromStdString(make(input, 5000, 0.5));
        for (const QStringList& options :
             {QStringList{"snips", "--seed", "4"}, QStringList{"normalize", "--as-window"}}) {
            // The window's result is a WAV file, named so.
            const std::string name =
                input.name + std::string(options.contains("--as-window") ? ".wav" : "");
            const std::string first = dir_.file("first-") + name,
                              second = dir_.file("second-") + name;
            ASSERT_EQ(cli(QStringList{"apply"} + options +
                          QStringList{path, QString::fromStdString(first)})
                          .status,
                      0);
            ASSERT_EQ(cli(QStringList{"apply"} + options +
                          QStringList{path, QString::fromStdString(second)})
                          .status,
                      0);
            const std::vector<char> saved = bytes(first);
            EXPECT_EQ(bytes(second), saved) << input.name << " " << options.join(' ').toStdString();
            // Within a second a time stamp would not show: libsndfile's is in its PEAK chunk.
            EXPECT_EQ(std::search(saved.begin(), saved.end(), kPeak, kPeak + 4), saved.end())
                << input.name;
        }
    }
}

} // namespace
