// wavfx-cli at scale, checked by size: compressed inputs decoded without a spool of
// doubles, files of many channels in little memory.
#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::bits;
using namespace cli_runner;

namespace {

// Every sample of a file, interleaved, as libsndfile reads it.
std::vector<double> samplesOf(const std::string& path) {
    SF_INFO info;
    return fixtures::framesOf(path, info);
}

void expectSameBits(const std::string& path, const std::string& expectedPath,
                    const std::string& what) {
    const std::vector<double> got = samplesOf(path), expected = samplesOf(expectedPath);
    ASSERT_EQ(got.size(), expected.size()) << what;
    ASSERT_FALSE(got.empty()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(bits(got[i]), bits(expected[i])) << what << " at " << i;
}

struct Compressed {
    const char* name;
    int format;
    int bytesPerSample;   // the encoding's own width
    const char* encoding; // a WAV encoding of that width that holds the samples exactly
};

const Compressed kCompressed[] = {
    {"in-16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, "pcm16"},
    {"in-24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 3, "pcm24"},
    {"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 4, "float"},
};

// A compressed stereo file and, beside it, a WAV of doubles holding the same samples as
// they are decoded: a file read in place, whose results are the reference.
class CompressedInput : public testing::TestWithParam<Compressed> {
  protected:
    // Wider than the window a forwards effect reads through.
    static constexpr std::size_t kFrames = 600000;

    void SetUp() override {
        input_ = dir_.file(GetParam().name);
        std::vector<double> x;
        for (std::size_t f = 0; f < kFrames; ++f) {
            x.push_back(0.6 * std::sin(double(f) * 0.01) + 0.05);
            x.push_back(0.4 * std::sin(double(f) * 0.037) - 0.02);
        }
        ASSERT_TRUE(fixtures::writeSound(input_, GetParam().format, 2, 48000, x));
        reference_ = dir_.file("reference.wav");
        ASSERT_TRUE(fixtures::writeSound(reference_, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 48000,
                                         samplesOf(input_)));
    }

    // Applies an effect to the compressed input under `limits` (shell commands), and to
    // the reference; both results, WAV files in `encoding`, must have the same bits.
    void expectAsFromTheReference(const QStringList& effect, const QString& limits,
                                  const QString& encoding) {
        const std::string what = effect.join(' ').toStdString() + " on " + GetParam().name;
        const QString out = QString::fromStdString(dir_.file("out.wav"));
        const QString expected = QString::fromStdString(dir_.file("expected.wav"));
        const QStringList tail = {"--encoding", encoding};
        const Outcome r = shell(limits + "; exec \"$0\" \"$@\"",
                                QStringList{"apply"} + effect +
                                    QStringList{QString::fromStdString(input_), out} + tail);
        ASSERT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
        const Outcome e = cli(QStringList{"apply"} + effect +
                              QStringList{QString::fromStdString(reference_), expected} + tail);
        ASSERT_EQ(e.status, 0) << what << ": " << e.err.toStdString();
        expectSameBits(out.toStdString(), expected.toStdString(), what);
    }

    fixtures::TempDir dir_;
    std::string input_, reference_;
};

// An effect that reads forwards decodes the file again rather than keep its samples: it
// runs with no temporary folder to write to.
TEST_P(CompressedInput, ForwardsEffectsNeedNoTemporarySpace) {
    const QString noTemporaryFolder = "export TMPDIR=" + QString::fromStdString(dir_.file("none"));
    for (const QStringList& effect : std::vector<QStringList>{{"remove-dc"},
                                                              {"normalize", "--db", "-3"},
                                                              {"amplify"},
                                                              {"echo", "--delay", "40"},
                                                              {"speed", "--rate", "0.6"},
                                                              {"speed", "--rate", "2.5"}})
        expectAsFromTheReference(effect, noTemporaryFolder, "double");
}

// Each run opens the file once more after its first decoding (Echo and Change speed,
// which take its count, decode it only then), however the channels of a block read it
// (Change speed's reads, slow or fast, and its wrap to the start).
TEST_P(CompressedInput, ForwardsEffectsDecodeTheFileAtMostTwice) {
    if (std::system("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const QString log = QString::fromStdString(dir_.file("strace.log"));
    for (const QStringList& effect : std::vector<QStringList>{{"normalize"},
                                                              {"echo", "--delay", "40"},
                                                              {"speed", "--rate", "0.6"},
                                                              {"speed", "--rate", "3"}}) {
        // LeakSanitizer cannot run under ptrace.
        const Outcome r = shell("ASAN_OPTIONS=detect_leaks=0 exec strace -f -e trace=openat -o " +
                                    log + " \"$0\" \"$@\"",
                                QStringList{"apply"} + effect +
                                    QStringList{QString::fromStdString(input_),
                                                QString::fromStdString(dir_.file("out.wav"))});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()).count("/proc/self/fd/"), 1)
            << effect.join(' ').toStdString();
    }
}

// A FLAC file that holds more frames than its header counts: an effect that takes the
// count as it reads finds the frames past it, and is made again with them counted first.
TEST_P(CompressedInput, FramesPastTheCountAreNotLost) {
    if ((GetParam().format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC)
        GTEST_SKIP() << "a FLAC header is edited";
    {
        // STREAMINFO's total samples: the low 36 bits of bytes 21..25, set to half.
        std::fstream f(input_, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char bytes[5];
        f.seekg(21);
        f.read(reinterpret_cast<char*>(bytes), 5);
        const std::uint64_t half = kFrames / 2;
        bytes[0] = static_cast<unsigned char>((bytes[0] & 0xF0) | (half >> 32));
        for (int i = 1; i < 5; ++i)
            bytes[i] = static_cast<unsigned char>(half >> (8 * (4 - i)));
        f.seekp(21);
        f.write(reinterpret_cast<const char*>(bytes), 5);
    }
    for (const QStringList& effect :
         std::vector<QStringList>{{"echo", "--delay", "40"}, {"speed", "--rate", "0.6"}})
        expectAsFromTheReference(effect, "true", "double");
}

// An effect that reads backwards or anywhere keeps the decoded samples in a temporary
// file, in the encoding's own width: no file of the run (the result, in that width too)
// may be larger.
TEST_P(CompressedInput, OtherEffectsKeepTheSamplesInTheirOwnWidth) {
    const std::size_t bytes = kFrames * 2 * std::size_t(GetParam().bytesPerSample) + 65536;
    const QString fileLimit = "ulimit -f " + QString::number(bytes / 1024);
    expectAsFromTheReference({"reverse"}, fileLimit, GetParam().encoding);
    expectAsFromTheReference({"snips", "--reps", "2", "--seed", "7"}, fileLimit,
                             GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(Encodings, CompressedInput, testing::ValuesIn(kCompressed),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The peak resident memory of a run of wavfx-cli, in KiB; -1 when it failed.
long peakKiB(const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        static std::string program = WAVFX_CLI;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Memory follows what an effect must hold of each channel, not the channels alone: a
// short file of 1,024 channels, 0.9 MB, takes at most 64 MiB through every effect.
TEST(ManyChannels, TakeLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory would be measured";
#endif
    fixtures::TempDir dir;
    const std::string in = dir.file("many.wav"), out = dir.file("out.wav");
    constexpr int kChannels = 1024;
    std::vector<double> x(440 * kChannels);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(double(i) * 0.001);
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kChannels, 44100, x));
    for (const std::vector<std::string>& effect :
         std::vector<std::vector<std::string>>{{"remove-dc"},
                                               {"normalize"},
                                               {"amplify"},
                                               {"reverse"},
                                               {"echo"},
                                               {"speed", "--rate", "0.5"},
                                               {"snips", "--seed", "1"}}) {
        std::vector<std::string> args = {"apply"};
        args.insert(args.end(), effect.begin(), effect.end());
        args.insert(args.end(), {in, out});
        const long peak = peakKiB(args);
        EXPECT_GT(peak, 0) << effect[0] << " failed";
        EXPECT_LE(peak, 64 * 1024) << effect[0];
    }
}

// A chain holds no more than each step's window, however long the sound: the issue's
// three steps over an hour of stereo take at most 64 MiB, with no temporary folder.
TEST(LongChains, AnHourOfStereoTakesLittleMemoryAndNoTemporarySpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory would be measured";
#endif
    fixtures::TempDir dir;
    const std::string in = dir.file("hour.wav");
    constexpr std::uint64_t kFrames = 3600ull * 44100;
    // A second of sound, then silence: the file's bytes past that second are a hole.
    std::vector<double> second(2 * 44100);
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = 0.3 * std::sin(double(i) * 0.02) + 0.01;
    ASSERT_TRUE(fixtures::writeSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, second));
    const std::uint32_t dataBytes = std::uint32_t(kFrames * 4);
    {
        std::fstream f(in, std::ios::in | std::ios::out | std::ios::binary);
        const std::uint32_t riffBytes = dataBytes + 36;
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&riffBytes), 4);
        f.seekp(40);
        f.write(reinterpret_cast<const char*>(&dataBytes), 4);
        ASSERT_TRUE(f.good());
    }
    ASSERT_EQ(::truncate(in.c_str(), off_t(44 + std::uint64_t(dataBytes))), 0);
    ::setenv("TMPDIR", dir.file("no-such-folder").c_str(), 1);
    const long peak = peakKiB(
        {"apply", "remove-dc", "normalize", "--lufs", "-23", "echo", in, dir.file("out.flac")});
    ::unsetenv("TMPDIR");
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, 64 * 1024);
    SF_INFO info{};
    SNDFILE* out = sf_open(dir.file("out.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(out, nullptr);
    sf_close(out);
    EXPECT_GT(std::uint64_t(info.frames), kFrames);
}

} // namespace
