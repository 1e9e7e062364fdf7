#include "effects/effect_list.h"
#include "engine/block_size.h"
#include "engine/input_sound.h"
#include "engine/sample_spool.h"
#include "engine/sliding_window.h"
#include "engine/stream_apply.h"
#include "sound_file/loading.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <sched.h>
#include <sys/resource.h>

using fixtures::bits;

namespace {

struct InputCase {
    const char* name;
    int format;
    bool odd; // adversarial values (only a float encoding keeps them)
};

// A file read at exact positions (a WAV of doubles), and one decoded once into a spool
// (FLAC, whose header is only a claim).
class Input : public testing::TestWithParam<InputCase> {
  protected:
    void SetUp() override {
        path_ = dir_.file(GetParam().name);
        const std::vector<double> odd = fixtures::adversarialValues();
        const Samples noise = fixtures::noise(10000, 3);
        std::vector<double> x;
        for (std::size_t i = 0; i < 10000; ++i)
            x.push_back(GetParam().odd && i % 3 == 0 ? odd[i % odd.size()] : noise[i] * 0.9);
        ASSERT_TRUE(fixtures::writeSound(path_, GetParam().format, 1, 44100, x));
        asRead_ = wavfx::loadSound(path_).samples;
        ASSERT_EQ(asRead_.size(), 10000u);
    }

    // The span holds at least [from, to), each frame with the bits loadSound gives it.
    void expectCovers(const SoundSpan& span, std::size_t from, std::size_t to) const {
        ASSERT_LE(span.first, from);
        ASSERT_GE(span.end, to);
        for (std::size_t k = from; k < to; ++k)
            ASSERT_EQ(bits(span.data[k - span.first]), bits(asRead_[k])) << k;
    }

    fixtures::TempDir dir_;
    std::string path_;
    Samples asRead_;
};

// Forwards in small and large steps, a jump past the window, back to the first frames
// and back again.
TEST_P(Input, EveryRequestThroughTheWindowGetsTheFramesAsRead) {
    std::vector<std::string> warnings;
    InputSound sound(path_, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(sound.frames(), 10000u);
    SlidingWindow window(sound, 1000);
    const std::pair<std::size_t, std::size_t> requests[] = {
        {0, 2}, {500, 1000}, {999, 1001},  {1000, 2000}, {5000, 5999},  {9998, 10000},
        {1, 3}, {0, 1000},   {4095, 4097}, {4096, 5096}, {9999, 10000}, {0, 1},
    };
    for (const auto& [from, to] : requests) {
        SCOPED_TRACE(testing::Message() << from << ".." << to);
        expectCovers(window.cover(from, to), from, to);
    }
}

// Once open, the sound is read whole however the file's name changes.
TEST_P(Input, ReadsOnAfterTheFileIsRemoved) {
    std::vector<std::string> warnings;
    InputSound sound(path_, warnings);
    std::filesystem::remove(path_);
    std::vector<double> block(10000);
    sound.read(0, block.data(), block.size());
    for (std::size_t k = 0; k < block.size(); ++k)
        ASSERT_EQ(bits(block[k]), bits(asRead_[k])) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Input,
    testing::Values(InputCase{"exact-44100-1-double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, true},
                    InputCase{"spooled-44100-1-16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false}),
    [](const auto& info) { return std::string(info.param.odd ? "Exact" : "Spooled"); });

TEST(InputSound, AnUnreadableFileSaysWhy) {
    fixtures::TempDir dir;
    std::vector<std::string> warnings;
    try {
        InputSound sound(dir.file("missing.wav"), warnings);
        FAIL() << "opened a missing file";
    } catch (const wavfx::ReadFailed& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_THROW(InputSound(dir.path().string(), warnings), wavfx::ReadFailed);
}

} // namespace

namespace {

// The progress a caller is told covers every pass over the file: a measuring pass is the
// first half, the writing pass the second.
TEST(StreamApplyProgress, CountsTheMeasuringPass) {
    fixtures::TempDir dir;
    const std::string input = dir.file("in.wav"), output = dir.file("out.wav");
    const Samples noise = fixtures::noise(3 * kBlockFrames, 8);
    ASSERT_TRUE(fixtures::writeSound(input, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    for (const auto& [effect, expected] :
         {std::pair{"remove-dc", std::vector<double>{1 / 6., 2 / 6., 3 / 6., 4 / 6., 5 / 6., 1}},
          std::pair{"reverse", std::vector<double>{1 / 3., 2 / 3., 1}}}) {
        ApplyRequest request;
        request.effect = findEffect(effect);
        std::vector<double> told;
        ApplyWatch watch;
        watch.progress = [&](double part) { told.push_back(part); };
        EXPECT_EQ(streamApply(request, input, output, watch).status, ExitStatus::Success);
        ASSERT_EQ(told.size(), expected.size()) << effect;
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_NEAR(told[i], expected[i], 1e-12) << effect << " " << i;
    }
}

// A chain run with its steps' results made ahead on threads of their own gives the bits
// of one run on a single core, and tells its progress in order, to the end: from a file
// read in place and from one decoded again for every pass.
TEST(StreamApplyChains, GiveTheSameBitsOnOneCoreAndOnMany) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core";
    fixtures::TempDir dir;
    const Samples noise = fixtures::noise(2 * 3 * kBlockFrames, 6);
    const std::vector<double> frames(noise.begin(), noise.end());
    ApplyRequest request;
    request.effect = findEffect("echo");
    request.settings.echo.delayMs = 20;
    for (const char* effect : {"remove-dc", "normalize", "speed", "reverse", "amplify", "echo"})
        request.then.push_back({findEffect(effect), {}});
    request.then[2].settings.speedRate = 0.8;
    for (const auto& [name, format] : {std::pair{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       std::pair{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}}) {
        const std::string input = dir.file(name);
        ASSERT_TRUE(fixtures::writeSound(input, format, 2, 44100, frames));
        std::vector<std::vector<double>> results;
        for (const bool oneCore : {true, false}) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            ASSERT_EQ(::sched_setaffinity(0, sizeof one, oneCore ? &one : &all), 0);
            std::vector<double> told;
            ApplyWatch watch;
            watch.progress = [&](double part) { told.push_back(part); };
            const std::string output = dir.file("out.wav");
            const ApplyOutcome outcome = streamApply(request, input, output, watch);
            ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
            ASSERT_EQ(outcome.status, ExitStatus::Success) << outcome.failure;
            ASSERT_FALSE(told.empty());
            EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << name;
            EXPECT_DOUBLE_EQ(told.back(), 1.0) << name;
            SF_INFO info{};
            results.push_back(fixtures::framesOf(output, info));
        }
        EXPECT_FALSE(results[0].empty());
        EXPECT_EQ(results[0], results[1]) << name;
    }
}

// A write that fails part way ends every step's thread, each before the thread that
// feeds it: the failure is told, and no thread reads what another is stopping.
TEST(StreamApplyChains, AFailedWriteEndsEveryStep) {
    fixtures::TempDir dir;
    const std::string input = dir.file("in.wav");
    const Samples noise = fixtures::noise(2 * 20 * kBlockFrames, 7);
    ASSERT_TRUE(fixtures::writeSound(input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    ApplyRequest request;
    request.effect = findEffect("echo");
    for (const char* effect : {"speed", "echo", "remove-dc"})
        request.then.push_back({findEffect(effect), {}});
    request.then[0].settings.speedRate = 1.3;
    // Files of this process may grow to 1 MB: the result's writes fail past it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limit = old;
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string output = dir.file("out.wav");
    const ApplyOutcome outcome = streamApply(request, input, output);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(outcome.status, ExitStatus::Failure);
    EXPECT_NE(outcome.failure.find("cannot write '" + output + "'"), std::string::npos)
        << outcome.failure;
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace

// The spool keeps samples in their encoding's width where that gives their bits back,
// and turns to doubles, keeping what it holds, at the first sample that would not.
TEST(SampleSpool, GivesBackTheBitsItWasGiven) {
    const std::vector<double> ints = {0.0, -1.0, 32767.0 / 32768, -0.5, 1.0 / 32768};
    const std::vector<double> odd = {0.1, -0.0, 1.0, std::nan(""), 1e-300};
    for (const std::vector<double>& later : {ints, odd}) {
        SampleSpool spool(SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        spool.append(ints.data(), ints.size());
        EXPECT_EQ(spool.width(), 2u);
        spool.append(later.data(), later.size());
        EXPECT_EQ(spool.width(), later == ints ? 2u : 8u);
        std::vector<double> all = ints;
        all.insert(all.end(), later.begin(), later.end());
        std::vector<double> back(all.size());
        spool.read(0, back.data(), back.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(bits(back[i]), bits(all[i])) << i;
        spool.read(3, back.data(), 2);
        EXPECT_EQ(bits(back[0]), bits(all[3]));
        EXPECT_EQ(bits(back[1]), bits(all[4]));
    }
}
