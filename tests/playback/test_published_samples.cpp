#include "playback/published_samples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The GUI thread's publish frees the samples it replaces only once the audio side has
// let go of them: until then it waits, and the old samples stay whole.
TEST(PublishedSamples, PublishWaitsWhileTheAudioSideHoldsTheOldSamples) {
    PublishedSamples published;
    published.publish(Samples(1000, 0.5));
    const Samples* held = published.acquire();

    std::atomic<bool> returned{false};
    std::thread gui([&] {
        published.publish(Samples(10, -1.0));
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned.load());
    ASSERT_EQ(held->size(), 1000u);
    EXPECT_EQ((*held)[0], 0.5);
    EXPECT_EQ((*held)[999], 0.5);

    published.release();
    gui.join();
    EXPECT_TRUE(returned.load());
    const Samples* now = published.acquire();
    EXPECT_EQ(now->size(), 10u);
    published.release();
    EXPECT_EQ(&published.current(), now);
}

} // namespace
