#include "sound_file/loading.h"
#include "sound_file/reader.h"
#include "sound_file/saving.h"
#include "sound_file/wav_header.h"
#include "stats/stats_summary.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using fixtures::bits;
using fixtures::TempDir;

namespace {

struct FixtureCase {
    const char* name; // rate-channels-encoding
    int format;
    int channels;
    int rate;
    int frames;
    int bitsPerSample; // 0 for float encodings
};

// The value of channel c of frame f: small multiples of the format's step, so that the
// stored and the read value are known exactly.
int step(int f, int c) { return (f * 7 + c * 13) % 200 - 100; }

// Writes the fixture through libsndfile and returns the values a reader should give:
// one per frame, the mean of the frame's channels summed in channel order.
std::vector<double> makeFixture(const std::string& path, const FixtureCase& fc) {
    SF_INFO info{};
    info.format = fc.format;
    info.channels = fc.channels;
    info.samplerate = fc.rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<double> expected;
    std::vector<int> raw;
    std::vector<double> exact;
    for (int f = 0; f < fc.frames; ++f) {
        double sum = 0.0;
        for (int c = 0; c < fc.channels; ++c) {
            const int k = step(f, c);
            if (fc.bitsPerSample) {
                raw.push_back(k * (1 << (32 - fc.bitsPerSample)));
                sum += k / double(1 << (fc.bitsPerSample - 1));
            } else {
                exact.push_back(k / 64.0);
                sum += k / 64.0;
            }
        }
        expected.push_back(sum / fc.channels);
    }
    if (fc.bitsPerSample)
        EXPECT_EQ(sf_write_int(file, raw.data(), sf_count_t(raw.size())), sf_count_t(raw.size()));
    else
        EXPECT_EQ(sf_write_double(file, exact.data(), sf_count_t(exact.size())),
                  sf_count_t(exact.size()));
    sf_close(file);
    return expected;
}

// 1000 frames of 16-bit mono in `container`, and a comment chunk after them, long enough
// to be cut in its middle.
bool writeWithACommentAfter(const std::string& path, int container) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = container | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const std::vector<short> x(1000, 100);
    const bool written = sf_writef_short(file, x.data(), 1000) == 1000;
    // Set after the samples, it is written after them.
    sf_set_string(file, SF_STR_COMMENT, "a comment long enough to be cut in the middle");
    return sf_close(file) == 0 && written;
}

class ReadFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReadFixture, GivesOneValuePerFrameAndTheFilesOwnHeader) {
    const FixtureCase& fc = GetParam();
    TempDir dir;
    const std::string path = dir.file(std::string(fc.name) + ".wav");
    const std::vector<double> expected = makeFixture(path, fc);

    const wavfx::ReadResult read = wavfx::loadSound(path);
    ASSERT_TRUE(read.ok()) << read.failure;
    ASSERT_EQ(read.samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bits(read.samples[i]), bits(expected[i])) << "frame " << i;
    EXPECT_EQ(read.info.frames, fc.frames);
    EXPECT_EQ(read.info.samplerate, fc.rate);
    EXPECT_EQ(read.info.channels, fc.channels);
    EXPECT_EQ(read.info.format, fc.format);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadFixture,
    testing::Values(
        FixtureCase{"22050-1-16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 1000, 16},
        FixtureCase{"48000-1-24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000, 777, 24},
        FixtureCase{"8000-1-u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 300, 8},
        FixtureCase{"44100-1-float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, 500, 0},
        FixtureCase{"44100-2-16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1000, 16},
        FixtureCase{"44100-2-16-odd", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1001, 16},
        FixtureCase{"96000-3-double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 3, 96000, 20000, 0},
        FixtureCase{"44100-1-16-empty", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0, 16}),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// 16-bit PCM is read as its integers and scaled by wavfx itself, faster than through
// libsndfile's doubles: the bits must be libsndfile's, for every value a file can hold.
TEST(ReadPcm16, GivesLibsndfilesDoublesBitForBit) {
    TempDir dir;
    for (const int channels : {1, 2, 3}) {
        const std::string path = dir.file("all-values-" + std::to_string(channels) + ".wav");
        std::vector<short> values;
        for (int v = -32768; v <= 32767; ++v)
            values.push_back(short(v));
        values.resize(values.size() / std::size_t(channels) * std::size_t(channels));
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = channels;
        info.samplerate = 44100;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(sf_write_short(out, values.data(), sf_count_t(values.size())),
                  sf_count_t(values.size()));
        sf_close(out);

        SF_INFO readInfo{};
        SNDFILE* in = sf_open(path.c_str(), SFM_READ, &readInfo);
        ASSERT_NE(in, nullptr);
        std::vector<double> doubles(values.size());
        ASSERT_EQ(sf_read_double(in, doubles.data(), sf_count_t(doubles.size())),
                  sf_count_t(doubles.size()));
        sf_close(in);

        const Samples read = wavfx::loadSound(path).samples;
        ASSERT_EQ(read.size(), values.size() / std::size_t(channels));
        for (std::size_t f = 0; f < read.size(); ++f) {
            double sum = 0.0;
            for (int c = 0; c < channels; ++c)
                sum += doubles[f * std::size_t(channels) + std::size_t(c)];
            ASSERT_EQ(bits(read[f]), bits(channels == 1 ? sum : sum / channels)) << f;
        }
    }
}

// The highest level found from a 16-bit mono file's integers is the summary's of its
// doubles; other files have no such path.
TEST(ReadPcm, HighestOf16BitMonoIsTheSummarysHighest) {
    TempDir dir;
    const FixtureCase cases[] = {
        {"u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 44100, 999, 8},
        {"s8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, 44100, 999, 8},
        {"16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 999, 16},
        {"16x3", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 999, 16},
        {"24x2", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 999, 24},
        {"32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 44100, 999, 32},
    };
    for (const FixtureCase& fc : cases) {
        const std::string path = dir.file(std::string(fc.name) + ".wav");
        makeFixture(path, fc);
        wavfx::Reader reader(path);
        const std::optional<double> highest = reader.highestOf16BitMono();
        if (std::string(fc.name) != "16") {
            EXPECT_FALSE(highest) << fc.name;
            continue;
        }
        ASSERT_TRUE(highest) << fc.name;
        EXPECT_EQ(bits(*highest), bits(summarize(wavfx::loadSound(path).samples).highest))
            << fc.name;
    }
    // All below zero: the level stays 0.0, as the summary's does.
    const std::string negative = dir.file("negative.wav");
    ASSERT_TRUE(
        fixtures::writeSound(negative, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {-0.5, -0.25}));
    EXPECT_EQ(wavfx::Reader(negative).highestOf16BitMono(), 0.0);
    // Not plain PCM: none.
    const std::string floats = dir.file("float.wav");
    ASSERT_TRUE(fixtures::writeSound(floats, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, {0.5}));
    EXPECT_FALSE(wavfx::Reader(floats).highestOf16BitMono());
}

TEST(ReadBogusFile, GivesNothingAllZeroHeaderAndTheReason) {
    TempDir dir;
    const std::string text = dir.file("notes.wav");
    std::ofstream(text) << "this is not a sound file\n";
    for (const std::string& path : {std::string(), dir.file("missing.wav"), text}) {
        const wavfx::ReadResult read = wavfx::loadSound(path);
        EXPECT_FALSE(read.ok()) << path;
        EXPECT_FALSE(read.failure.empty()) << path;
        EXPECT_TRUE(read.samples.empty()) << path;
        EXPECT_EQ(read.info.frames, 0);
        EXPECT_EQ(read.info.samplerate, 0);
        EXPECT_EQ(read.info.channels, 0);
        EXPECT_EQ(read.info.format, 0);
    }
}

// An MP3 file cut within its first frames exists, and is said to hold no sound, not to
// be missing or a pipe (libsndfile's words); its descriptor, which libsndfile closes on
// that failure, is closed once.
TEST(ReadBogusFile, AnMp3CutShortIsSaidToBeDamaged) {
    TempDir dir;
    const std::string mp3 = dir.file("cut.mp3");
    ASSERT_TRUE(fixtures::writeSound(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 8000,
                                     std::vector<double>(20000, 0.25)));
    std::filesystem::resize_file(mp3, std::filesystem::file_size(mp3) / 50);
    const int next = ::dup(0);
    ::close(next);
    const wavfx::ReadResult read = wavfx::loadSound(mp3);
    EXPECT_EQ(read.failure,
              "it holds no sound that can be read: it is damaged, cut short or empty");
    // The descriptor it had is free again, and nothing else was closed in its place.
    const int again = ::dup(0);
    EXPECT_EQ(again, next);
    ::close(again);
}

// A few hundred bytes of FLAC whose header claims 1,895,825,849 frames (15 GB of
// samples) and holds none that decode, found by fuzzing: the samples as read are what it
// delivers, and its bytes are named damaged, not missing.
const char* const kClaimsTooMuch = WAVFX_REGRESSIONS "/reader/flac-claims-1.9e9-frames.flac";

TEST(ReadClaims, AreNotBelievedAndTheDamageIsNamed) {
    wavfx::Reader reader(kClaimsTooMuch);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_EQ(reader.info().frames, 1895825849);
    EXPECT_FALSE(reader.exact());
    const wavfx::ReadResult read = wavfx::loadSound(kClaimsTooMuch);
    EXPECT_TRUE(read.ok());
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.info.frames, 1895825849);
    EXPECT_EQ(read.warnings, std::vector<std::string>{std::string(kClaimsTooMuch) +
                                                      " is damaged: none of its frames could be "
                                                      "decoded"});
}

// A PCM file cut short, in each container whose header says how long its data is: what
// it holds is read, and the warning says how much of what its header claims is missing.
TEST(ReadClaims, AFileCutShortSaysHowMuchIsMissing) {
    TempDir dir;
    const struct {
        const char* name;
        int format;
        int channels;
    } cases[] = {
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
        {"cut-24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
        {"cut.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, 1},
        {"cut.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_32, 1},
        {"cut.rf64", SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 1},
        {"cut.wavex", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 3},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(
            fixtures::writeSound(path, c.format, c.channels, 44100,
                                 std::vector<double>(std::size_t(c.channels) * 20000, 0.25)))
            << c.name;
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.failure;
        EXPECT_GT(read.samples.size(), 5000u) << c.name;
        EXPECT_LT(read.samples.size(), 20000u) << c.name;
        EXPECT_EQ(read.warnings, std::vector<std::string>{path + " ends after " +
                                                          std::to_string(read.samples.size()) +
                                                          " of 20000 frames; the rest is missing"})
            << c.name;
    }
    // Complete data with a chunk after it cut short: nothing of the sound is missing.
    const std::string tail = dir.file("tail.wav");
    ASSERT_TRUE(writeWithACommentAfter(tail, SF_FORMAT_WAV));
    std::filesystem::resize_file(tail, std::filesystem::file_size(tail) - 10);
    const wavfx::ReadResult read = wavfx::loadSound(tail);
    EXPECT_EQ(read.samples.size(), 1000u);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
}

namespace {

// The bytes of a file, and a file of bytes.
std::vector<unsigned char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Sets the 32-bit little-endian size after the first chunk id `id` of a file.
void setSize(std::vector<unsigned char>& bytes, const char* id, std::uint32_t size) {
    const auto at = std::search(bytes.begin(), bytes.end(), id, id + 4);
    ASSERT_NE(at, bytes.end()) << id;
    for (int i = 0; i < 4; ++i)
        at[4 + i] = static_cast<unsigned char>(size >> (8 * i));
}

} // namespace

// AIFF counts its frames in COMM as well as by SSND's size: a COMM that claims more than a
// whole SSND holds (as taggers leave it) is a shortfall too, and said.
TEST(ReadClaims, AnAiffWhoseCommClaimsMoreSaysWhatIsMissing) {
    TempDir dir;
    const std::string path = dir.file("comm-claims-more.aiff");
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(2936, 0.25)));
    std::vector<unsigned char> bytes = bytesOf(path);
    const char comm[] = "COMM";
    const auto at = std::search(bytes.begin(), bytes.end(), comm, comm + 4);
    ASSERT_NE(at, bytes.end());
    const std::uint32_t claimed = 2941; // big-endian, after the chunk's size and channels
    for (int i = 0; i < 4; ++i)
        at[10 + i] = static_cast<unsigned char>(claimed >> (24 - 8 * i));
    writeBytes(path, bytes);
    const wavfx::ReadResult read = wavfx::loadSound(path);
    ASSERT_TRUE(read.ok()) << read.failure;
    EXPECT_EQ(read.samples.size(), 2936u);
    EXPECT_EQ(read.warnings, std::vector<std::string>{
                                 path + " ends after 2936 of 2941 frames; the rest is missing"});
}

// AIFF's SSND starts its samples after an offset and may pad them past the frames COMM
// counts (AFsp writes such files, SSND before COMM): the frames are COMM's, read from the
// offset, and the padding is neither sound nor a shortfall.
TEST(ReadClaims, AnAiffIsReadFromItsOffsetToItsCount) {
    TempDir dir;
    const auto big = fixtures::bigEndian;
    const auto chunk = fixtures::aiffChunk;
    const std::string& rate = fixtures::kAiff44100;
    const std::string ulaw = "\x01\x20\x40\x60\x80\xA0\xC0\xE0\xFF";
    const std::string pcm = big(0x1000, 2) + big(0x2000, 2) + big(0xF000, 2);
    const struct {
        const char* name;
        std::string comm, ssnd;
        std::vector<double> samples;
    } cases[] = {
        {"afsp-ulaw.aifc",
         big(1, 2) + big(9, 4) + big(16, 2) + rate + "ULAW" + std::string("\x00\x00", 2),
         big(5, 4) + big(0, 4) + "junk!" + ulaw + "padded",
         {}},
        {"padded-pcm.aiff",
         big(1, 2) + big(3, 4) + big(16, 2) + rate,
         big(0, 4) + big(0, 4) + pcm + std::string(4, '\x7F'),
         {0.125, 0.25, -0.125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool aifc = c.comm.size() > 18;
        const std::string body = std::string(aifc ? "AIFC" : "AIFF") + chunk("SSND", c.ssnd) +
                                 chunk("COMM", c.comm) +
                                 (aifc ? chunk("FVER", big(0xA2805140, 4)) : "");
        const std::string path = dir.file(c.name);
        std::ofstream(path, std::ios::binary)
            << "FORM" << big(std::uint32_t(body.size()), 4) << body;
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << read.failure;
        EXPECT_EQ(read.warnings, std::vector<std::string>{}) << read.warnings.front();
        if (c.samples.empty()) {
            // The nine µ-law bytes after the offset, and nothing of the junk around them.
            ASSERT_EQ(read.samples.size(), 9u);
            EXPECT_EQ(read.samples[0], -31100.0 / 32768);
            EXPECT_EQ(read.samples[8], 0.0);
        } else {
            EXPECT_EQ(fixtures::values(read.samples), c.samples);
        }
    }
}

// Packed samples (G.711, ADPCM, GSM) cut short are warned of as plain ones are, and the
// frames their decoder would make up past the data are left out, and said so.
TEST(ReadClaims, PackedSamplesCutShortSayWhatIsMissing) {
    TempDir dir;
    const struct {
        const char* name;
        int format;
        int channels;
        int claimed;  // as the header counts them (IMA ADPCM: whole blocks)
        bool leftOut; // the decoder rounds the cut block up
    } cases[] = {
        {"cut-ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 20000, false},
        {"cut-alaw.au", SF_FORMAT_AU | SF_FORMAT_ALAW, 2, 20000, false},
        {"cut-ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 20200, true},
        {"cut-ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 20000, false},
        {"cut-gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 20000, true},
        {"cut-ulaw.aifc", SF_FORMAT_AIFF | SF_FORMAT_ULAW, 1, 20000, false},
        {"cut-ima.aifc", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 1, 20032, true},
        {"cut-gsm.aiff", SF_FORMAT_AIFF | SF_FORMAT_GSM610, 1, 20000, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(
            fixtures::writeSound(path, c.format, c.channels, 8000,
                                 std::vector<double>(std::size_t(c.channels) * 20000, 0.25)))
            << c.name;
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 1);
        const wavfx::ReadResult read = wavfx::loadSound(path);
        ASSERT_TRUE(read.ok()) << c.name << ": " << read.failure;
        ASSERT_FALSE(read.warnings.empty()) << c.name;
        EXPECT_EQ(read.warnings[0], path + " ends after " + std::to_string(read.samples.size()) +
                                        " of " + std::to_string(c.claimed) +
                                        " frames; the rest is missing")
            << c.name;
        EXPECT_EQ(read.warnings.size() > 1 &&
                      read.warnings[1].find("frames past the end of its "
                                            "data; they were left out") != std::string::npos,
                  c.leftOut)
            << c.name;
        EXPECT_LT(read.samples.size(), std::size_t(c.claimed) / 2 + 600) << c.name;
    }
    // A fact chunk that counts fewer frames than the blocks hold: no more are read.
    const std::string fact = dir.file("fact.wav");
    ASSERT_TRUE(fixtures::writeSound(fact, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 44100,
                                     std::vector<double>(10100, 0.25)));
    std::vector<unsigned char> bytes = bytesOf(fact);
    setSize(bytes, "fact", 4);
    const auto at = std::search(bytes.begin(), bytes.end(), "fact", "fact" + 4);
    for (int i = 0; i < 4; ++i)
        at[8 + i] = static_cast<unsigned char>(10000 >> (8 * i));
    writeBytes(fact, bytes);
    SF_INFO decoded{};
    sf_close(sf_open(fact.c_str(), SFM_READ, &decoded));
    const wavfx::ReadResult read = wavfx::loadSound(fact);
    EXPECT_EQ(read.samples.size(), 10000u);
    EXPECT_EQ(read.warnings, std::vector<std::string>{fact + ": its decoder gives " +
                                                      std::to_string(decoded.frames - 10000) +
                                                      " frames past the end of its data; they "
                                                      "were left out"});
}

// A FLAC file with bytes flipped inside it is damaged, not cut: the frames after the
// damaged ones are read (libsndfile's decoder stops at the first), nothing is put in
// their place, and the warning says where and how much was lost. An undamaged file reads
// as libsndfile reads it, bit for bit; a FLAC file cut short is still a cut.
TEST(ReadClaims, ADamagedFlacIsReadPastTheDamage) {
    TempDir dir;
    const std::string damaged = dir.file("damaged.flac"), cut = dir.file("cut.flac");
    ASSERT_TRUE(fixtures::writeSound(damaged, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100,
                                     fixtures::values(fixtures::noise(100000, 5))));
    std::filesystem::copy_file(damaged, cut);
    std::vector<unsigned char> bytes = bytesOf(damaged);
    for (std::size_t i = 0; i < 50; ++i)
        bytes[bytes.size() * 35 / 100 + i] ^= 0x5a;
    writeBytes(damaged, bytes);
    const Samples whole = wavfx::loadSound(cut).samples;
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(cut.c_str(), SFM_READ, &info);
        std::vector<double> library(100000);
        ASSERT_EQ(sf_readf_double(file, library.data(), 100000), 100000);
        sf_close(file);
        ASSERT_EQ(whole.size(), 100000u);
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(bits(whole[i]), bits(library[i])) << i;
    }
    wavfx::ReadResult read = wavfx::loadSound(damaged);
    ASSERT_TRUE(read.ok()) << read.failure;
    const std::size_t kept = read.samples.size();
    EXPECT_GT(kept, 60000u) << "the frames after the damage";
    EXPECT_LT(kept, 100000u);
    ASSERT_EQ(read.warnings.size(), 1u);
    const std::string& said = read.warnings[0];
    EXPECT_EQ(said.rfind(damaged + " is damaged at frame ", 0), 0u) << said;
    EXPECT_NE(said.find("s): " + std::to_string(100000 - kept) +
                        " frames could not be decoded and were left out; what follows was read"),
              std::string::npos)
        << said;
    // What was read is the sound's own frames, those before the damage and those after.
    const std::size_t at = std::stoul(said.substr(said.find("frame ") + 6));
    const std::size_t lost = 100000 - kept;
    for (std::size_t i = 0; i < kept; ++i)
        ASSERT_EQ(bits(read.samples[i]), bits(whole[i < at ? i : i + lost])) << i;
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    read = wavfx::loadSound(cut);
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_EQ(read.warnings[0], cut + " ends after " + std::to_string(read.samples.size()) +
                                    " of 100000 frames; the rest is missing");
}

// Not every short or odd size is a cut: a stream's header that leaves its length open
// (all ones, or SoX's placeholder for a pipe) is read to its end without a word, and an
// RF64 file whose data is whole is whole, whatever its RIFF size counts after it. A data
// chunk that says it is empty, with bytes after it, says so.
TEST(ReadClaims, StreamsAndWholeDataAreNoCutFiles) {
    TempDir dir;
    const std::string wav = dir.file("stream.wav");
    ASSERT_TRUE(fixtures::writeSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                     std::vector<double>(2 * 4410, 0.25)));
    for (const std::uint32_t open : {0xFFFFFFFFu, 0x7FFFF000u}) {
        std::vector<unsigned char> bytes = bytesOf(wav);
        setSize(bytes, "RIFF", open);
        setSize(bytes, "data", open);
        writeBytes(wav, bytes);
        const wavfx::ReadResult read = wavfx::loadSound(wav);
        EXPECT_EQ(read.samples.size(), 4410u) << std::hex << open;
        EXPECT_EQ(read.warnings, std::vector<std::string>{}) << std::hex << open;
    }
    std::vector<unsigned char> bytes = bytesOf(wav);
    setSize(bytes, "data", 0);
    writeBytes(wav, bytes);
    wavfx::ReadResult read = wavfx::loadSound(wav);
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.warnings,
              std::vector<std::string>{wav + ": its header says its data is empty, but 17640 "
                                             "bytes follow it; they were not read"});
    // After an empty data chunk, whole chunks to the end (an ID3 tag of an odd size and
    // its pad byte, then LIST/INFO) are the file's chunks: nothing unread, its tag read.
    const std::string tagged = dir.file("empty-tagged.wav");
    const auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    const std::string info = "INFOIART" + le32(11) + std::string("Bar artist\0", 11) + '\0';
    const std::string chunks = "fmt " + le32(16) +
                               std::string("\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00"
                                           "\x04\x00\x10\x00",
                                           16) +
                               "data" + le32(0) + "id3 " + le32(11) + "ID3\x04" +
                               std::string(7, '\0') + '\0' + "LIST" + le32(info.size()) + info;
    {
        std::ofstream out(tagged, std::ios::binary);
        out << "RIFF" << le32(4 + chunks.size()) << "WAVE" << chunks;
    }
    read = wavfx::loadSound(tagged);
    EXPECT_TRUE(read.ok()) << read.failure;
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.warnings, std::vector<std::string>{}) << read.warnings.front();
    const wavfx::Metadata metadata = wavfx::Reader(tagged).metadata();
    ASSERT_EQ(metadata.tags.size(), 1u);
    EXPECT_EQ(metadata.tags[0].value, "Bar artist");

    const std::string rf64 = dir.file("whole.rf64");
    ASSERT_TRUE(writeWithACommentAfter(rf64, SF_FORMAT_RF64));
    std::filesystem::resize_file(rf64, std::filesystem::file_size(rf64) - 10);
    read = wavfx::loadSound(rf64);
    EXPECT_EQ(read.samples.size(), 1000u);
    EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
}

// A file whose data is really there but far larger than memory (a sparse terabyte) is
// refused before anything is allocated.
TEST(ReadHugeFile, FailsAsNotFittingInMemory) {
    TempDir dir;
    const std::string path = dir.file("sparse-44100-1-16.wav");
    ASSERT_TRUE(fixtures::writeSparseRf64(path, std::uint64_t(1) << 40));
    wavfx::Reader reader(path);
    ASSERT_TRUE(reader.ok()) << reader.error();
    EXPECT_TRUE(reader.exact());
    EXPECT_THROW(wavfx::loadSound(path), std::bad_alloc);
}

TEST(WriteFile, RoundTripsEveryValueBitForBitInTheSavedFormat) {
    TempDir dir;
    const std::string path = dir.file("saved.wav");
    const Samples original = fixtures::samples(fixtures::adversarialValues());
    ASSERT_EQ(wavfx::saveWindowFile(path, original), "");

    const wavfx::ReadResult read = wavfx::loadSound(path);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.samples.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(bits(read.samples[i]), bits(original[i])) << i;
    EXPECT_EQ(read.info.frames, sf_count_t(original.size()));
    EXPECT_EQ(read.info.samplerate, 44100);
    EXPECT_EQ(read.info.channels, 1);
    EXPECT_EQ(read.info.format, 0x10007);
}

TEST(WriteFile, SoundsPastWhatAWavHeaderCanDescribeAreSavedAsRf64) {
    const std::size_t wavLimit = (0xFFFFFFFFull - 4096) / 8;
    EXPECT_EQ(wavfx::savedFileInfo(0).format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    EXPECT_EQ(wavfx::savedFileInfo(158760000).format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE); // an hour
    EXPECT_EQ(wavfx::savedFileInfo(wavLimit).format, SF_FORMAT_WAV | SF_FORMAT_DOUBLE);
    EXPECT_EQ(wavfx::savedFileInfo(wavLimit + 1).format, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE);
    EXPECT_EQ(wavfx::savedFileInfo(std::size_t(1587600000)).format,
              SF_FORMAT_RF64 | SF_FORMAT_DOUBLE);
    EXPECT_EQ(wavfx::savedFileInfo(wavLimit + 1).channels, 1);
    EXPECT_EQ(wavfx::savedFileInfo(wavLimit + 1).samplerate, 44100);

    // The reader opens such files as any other.
    TempDir dir;
    const std::string path = dir.file("44100-1-double-rf64.wav");
    ASSERT_TRUE(
        fixtures::writeSound(path, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE, 1, 44100, {0.5, -1.5}));
    EXPECT_EQ(fixtures::values(wavfx::loadSound(path).samples), (std::vector<double>{0.5, -1.5}));
}

TEST(WriteFile, SavesAnEmptySoundAsAFileWithNoFrames) {
    TempDir dir;
    const std::string path = dir.file("empty.wav");
    ASSERT_EQ(wavfx::saveWindowFile(path, Samples()), "");
    const wavfx::ReadResult read = wavfx::loadSound(path);
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.info.frames, 0);
    EXPECT_EQ(read.info.format, 0x10007);
}

TEST(WriteFile, ReplacesAnExistingFileKeepingItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("old.wav");
    ASSERT_EQ(wavfx::saveWindowFile(path, fixtures::samples({0.1, 0.2, 0.3})), "");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(wavfx::saveWindowFile(path, fixtures::samples({0.9})), "");

    EXPECT_EQ(fixtures::values(wavfx::loadSound(path).samples), std::vector<double>{0.9});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "no temporary file is left beside it";
    // Root, which can, keeps its owner and group too.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another owner";
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    ASSERT_EQ(wavfx::saveWindowFile(path, fixtures::samples({0.7})), "");
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteFile, SavingThroughALinkReplacesTheFileItPointsAt) {
    TempDir dir;
    const std::string real = dir.file("real.wav"), link = dir.file("link.wav");
    ASSERT_EQ(wavfx::saveWindowFile(real, fixtures::samples({0.1})), "");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(wavfx::saveWindowFile(link, fixtures::samples({0.7, 0.8})), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(fixtures::values(wavfx::loadSound(real).samples), (std::vector<double>{0.7, 0.8}));
}

// Limits the size of files this process may write, so that a write fails part-way
// as it would on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(WriteFile, AFailedWriteKeepsTheExistingFileAndLeavesNoPartialFile) {
    TempDir dir;
    const std::string path = dir.file("precious.wav");
    const Samples precious = fixtures::noise(1000);
    ASSERT_EQ(wavfx::saveWindowFile(path, precious), "");

    std::string error;
    {
        FileSizeLimit limit(64 * 1024);
        error = wavfx::saveWindowFile(path, fixtures::noise(100000, 7));
    }
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fixtures::values(wavfx::loadSound(path).samples), fixtures::values(precious));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteFile, ReportsATargetThatCannotBeCreated) {
    TempDir dir;
    EXPECT_NE(wavfx::saveWindowFile(dir.file("no/such/dir/out.wav"), fixtures::samples({0.5})), "");
    EXPECT_NE(wavfx::saveWindowFile("", fixtures::samples({0.5})), "");
}

// A save goes to a file: a named pipe nobody reads (whose opening would wait for a reader
// for good) or a device is refused at once, and nothing is written to it.
TEST(WriteFile, RefusesANamedPipeOrADeviceAtOnce) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::promise<std::string> said;
    std::thread save(
        [&] { said.set_value(wavfx::saveWindowFile(fifo, fixtures::samples({0.5}))); });
    std::future<std::string> reason = said.get_future();
    if (reason.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the save go, so that the test can end and say why.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        save.join();
        ::close(reader);
        FAIL() << "the save waited for a reader of the pipe";
    }
    save.join();
    EXPECT_EQ(reason.get(), "it is a named pipe: a save goes to a file");
    EXPECT_EQ(wavfx::saveWindowFile("/dev/null", fixtures::samples({0.5})),
              "it is a device: a save goes to a file");
}

} // namespace
