#include "app/state.h"
#include "playback/playback.h"
#include "playback/stream_control.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr unsigned int kFrames = 512;

// The callback plays the processed samples, as the window hands them over before it
// opens the stream.
[[maybe_unused]] const bool kPlaysTheProcessedSamples = (playSamplesFrom(veffect), true);

// Runs the callback buffer after buffer, as the audio back end does, until it asks to
// finish; returns everything it wrote.
std::vector<double> playAll(std::size_t* buffers) {
    std::vector<double> played;
    std::vector<double> buffer(kFrames);
    *buffers = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        std::fill(buffer.begin(), buffer.end(), 99.0);
        const int result = rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr);
        played.insert(played.end(), buffer.begin(), buffer.end());
        ++*buffers;
        if (result == 1)
            break;
        EXPECT_EQ(result, 0);
    }
    return played;
}

Samples sound(std::size_t n) {
    Samples x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = i % 3 == 0 ? 1.5 : (i % 3 == 1 ? -3.0 : double(i) / 1024.0);
    return x;
}

class Callback : public testing::TestWithParam<std::size_t> {
  protected:
    void TearDown() override { veffect.publish(Samples()); }
};

TEST_P(Callback, PlaysEverySampleUnchangedThenSilenceAndEndsAfterTheLastOne) {
    const std::size_t n = GetParam();
    veffect.publish(sound(n));
    playPos = 0;
    std::size_t buffers = 0;
    const std::vector<double> played = playAll(&buffers);

    const std::size_t expectedBuffers = n == 0 ? 1 : (n + kFrames - 1) / kFrames;
    EXPECT_EQ(buffers, expectedBuffers);
    const Samples expected = sound(n);
    for (std::size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], i < n ? expected[i] : 0.0) << "frame " << i;
    EXPECT_EQ(playPos.load(), n);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Callback, testing::Values(0, 100, 511, 512, 513, 1000, 1024));

TEST(CallbackSharing, NewSamplesPlayOnFromTheSamePosition) {
    veffect.publish(Samples(2000, 0.25));
    playPos = 0;
    std::vector<double> buffer(kFrames);
    ASSERT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 0);

    // Apply while playing: the listener hears the new sound from where playback was.
    veffect.publish(Samples(2000, -0.5));
    ASSERT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 0);
    EXPECT_EQ(buffer.front(), -0.5);
    EXPECT_EQ(playPos.load(), 1024u);

    // A new sound shorter than the position played: silence, and the stream ends.
    veffect.publish(Samples(700, 0.75));
    std::fill(buffer.begin(), buffer.end(), 99.0);
    EXPECT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 1);
    EXPECT_EQ(buffer, std::vector<double>(kFrames, 0.0));

    // Play resets the position: the next buffer starts from the first sample again.
    playPos = 0;
    EXPECT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 0);
    EXPECT_EQ(buffer, std::vector<double>(kFrames, 0.75));
    veffect.publish(Samples());
}

TEST(CallbackSharing, ReportsAnUnderflowAndGoesOn) {
    veffect.publish(Samples(2000, 0.25));
    playPos = 0;
    std::vector<double> buffer(kFrames);
    testing::internal::CaptureStdout();
    EXPECT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, RTAUDIO_OUTPUT_UNDERFLOW, nullptr),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Stream underflow detected!\n");
    EXPECT_EQ(buffer.front(), 0.25);
    veffect.publish(Samples());
}

// The stream's rate and channel are heard in the end-to-end test; how it asks the device
// for them is not.
TEST(PlaybackSettings, AskForNonInterleavedOutputHeldAloneAndScheduledInRealTime) {
    EXPECT_EQ(options.flags, RtAudioStreamFlags(RTAUDIO_NONINTERLEAVED | RTAUDIO_HOG_DEVICE |
                                                RTAUDIO_SCHEDULE_REALTIME));
}

// Warnings of the program's own operations (Play on a running stream) are printed each
// time, as RtAudio gives them.
TEST(PlaybackErrors, OfOperationsArePrintedNeverThrown) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto result = streamControl().run(
        [] {
            errorCallback(RtAudioError::WARNING, "just a warning");
            errorCallback(RtAudioError::WARNING, "another warning");
            return std::string();
        },
        kStreamBound);
    EXPECT_EQ(result.outcome, StreamControl::Outcome::Done);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "in errorCallback\nin errorCallback\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\njust a warning\n\n\nanother warning\n\n");
    EXPECT_FALSE(streamFailed());
}

// A problem met on the audio side (a sound server gone) is a failure: told once, kept
// for the window, and the callback ends the stream instead of playing on.
TEST(PlaybackErrors, AFailureOnTheAudioSideEndsTheStreamAndIsToldOnce) {
    veffect.publish(Samples(5000, 0.25));
    playPos = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::thread audio([] {
        for (int i = 0; i < 1000; ++i)
            errorCallback(RtAudioError::WARNING, "audio write error, Connection terminated.");
        errorCallback(RtAudioError::SYSTEM_ERROR, "error flushing output device");
    });
    audio.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "in errorCallback\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\naudio write error, Connection terminated.\n\n");
    ASSERT_TRUE(streamFailed());
    EXPECT_EQ(streamFailure(), "audio write error, Connection terminated.");

    std::vector<double> buffer(kFrames, 99.0);
    EXPECT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 2);
    EXPECT_EQ(buffer, std::vector<double>(kFrames, 0.0));
    EXPECT_EQ(playPos.load(), 0u);

    // Opened again, the stream plays.
    clearStreamFailure();
    EXPECT_EQ(rtCallback(buffer.data(), nullptr, kFrames, 0.0, 0, nullptr), 0);
    EXPECT_EQ(buffer.front(), 0.25);
    EXPECT_EQ(playPos.load(), kFrames);
    veffect.publish(Samples());
}

// An underrun, which RtAudio recovers from, is printed and playback goes on.
TEST(PlaybackErrors, AnUnderrunIsNotAFailure) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::thread audio([] {
        errorCallback(RtAudioError::WARNING,
                      "RtApiAlsa::callbackEvent: audio write error, underrun.");
    });
    audio.join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "in errorCallback\n");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(streamFailed());
}

// An operation that outlasts its bound holds the control's thread, not its caller; the
// next one is refused at once until it ends.
TEST(StreamControlBound, AnOperationPastItsBoundIsLeftRunning) {
    StreamControl control;
    std::atomic<bool> release{false};
    auto result = control.run(
        [&] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::string();
        },
        std::chrono::milliseconds(50));
    EXPECT_EQ(result.outcome, StreamControl::Outcome::TimedOut);
    EXPECT_TRUE(control.stuck());
    result = control.run([] { return std::string("never run"); }, std::chrono::milliseconds(50));
    EXPECT_EQ(result.outcome, StreamControl::Outcome::Busy);
    release = true;
    while (control.stuck())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result = control.run([] { return std::string("its error"); }, std::chrono::milliseconds(2000));
    EXPECT_EQ(result.outcome, StreamControl::Outcome::Done);
    EXPECT_EQ(result.failure, "its error");
}

} // namespace
