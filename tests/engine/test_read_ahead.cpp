#include "base/failures.h"
#include "engine/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// Frames whose samples tell where they are; reads past `failAt` fail, and a read by two
// threads at once is counted.
class CountingSource : public FrameSource {
  public:
    CountingSource(std::uint64_t frames, std::size_t channels, std::uint64_t failAt = ~0ull)
        : frames_(frames), channels_(channels), failAt_(failAt) {}
    std::uint64_t frames() const override { return frames_; }
    std::size_t channels() const override { return channels_; }
    bool readsAnywhere() const override { return true; }
    void read(std::uint64_t from, double* out, std::size_t count) override {
        if (readers_++ > 0)
            ++overlapping;
        for (std::size_t f = 0; f < count; ++f)
            for (std::size_t c = 0; c < channels_; ++c)
                out[f * channels_ + c] = sampleAt(from + f, c);
        --readers_;
        if (from + count > failAt_)
            throw wavfx::ReadFailed("it ended early");
    }
    static double sampleAt(std::uint64_t frame, std::size_t channel) {
        return double(frame) + double(channel) / 8.0;
    }
    std::atomic<int> overlapping{0};

  private:
    std::uint64_t frames_;
    std::size_t channels_;
    std::uint64_t failAt_;
    std::atomic<int> readers_{0};
};

void expectFrames(const std::vector<double>& got, std::uint64_t from, std::size_t channels) {
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], CountingSource::sampleAt(from + i / channels, i % channels))
            << "frame " << from + i / channels;
}

// Reads forwards in blocks of any size, backwards, skipping and going back: each gives
// the source's frames, and the source is never read by two threads at once.
TEST(ReadAhead, GivesTheSourcesFramesHoweverItIsRead) {
    CountingSource source(1'000'000, 2);
    ReadAhead ahead(source);
    std::vector<double> frames;
    const auto read = [&](std::uint64_t from, std::size_t count) {
        frames.assign(count * 2, -1.0);
        ahead.read(from, frames.data(), count);
        expectFrames(frames, from, 2);
    };
    std::uint64_t at = 0;
    for (const std::size_t count : {1, 7, 65536, 200000, 3, 131072, 5000})
        read(at, count), at += count;
    read(at + 10000, 100); // a skip forwards
    read(500, 70000);      // back
    read(70500, 400000);   // and on from there
    for (std::uint64_t end = 1'000'000; end >= 100000; end -= 100000)
        read(end - 100000, 100000); // backwards, a block at a time
    read(999'999, 1);
    ahead.stop();
    EXPECT_EQ(source.overlapping.load(), 0);
}

// A read of the source that fails reaches the reader at a read of frames of that block
// (at most a block, 65,536 frames of one channel, before the frame that failed), not
// before; a reader that stops before them is told nothing.
TEST(ReadAhead, AFailureReachesTheReadOfItsBlock) {
    constexpr std::uint64_t kFailAt = 300000;
    CountingSource source(400000, 1, kFailAt);
    std::vector<double> frames(1000);
    {
        ReadAhead ahead(source);
        std::uint64_t at = 0;
        for (; at < 400000; at += 1000) {
            try {
                ahead.read(at, frames.data(), 1000);
            } catch (const wavfx::ReadFailed&) {
                break;
            }
            expectFrames(frames, at, 1);
        }
        EXPECT_GT(at + 1000, kFailAt - 65536);
        EXPECT_LT(at, kFailAt);
        // Read again, on the reader's thread, the frames before the failure are there.
        ahead.read(at, frames.data(), 1000);
        expectFrames(frames, at, 1);
        ahead.read(0, frames.data(), 1000);
        expectFrames(frames, 0, 1);
    }
    ReadAhead stopped(source);
    frames.resize(200000);
    stopped.read(0, frames.data(), 200000);
    stopped.stop();
    EXPECT_EQ(source.overlapping.load(), 0);
}

} // namespace
