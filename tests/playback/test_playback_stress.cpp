// The callback runs in a loop on its own thread while the GUI thread's commands replace
// the samples and reset the position thousands of times. Built with ThreadSanitizer by
// the test command, it must report no race; everywhere it must never read a freed or
// out-of-range sample (each buffer holds one sound's values, or silence).
#include "app/state.h"
#include "playback/playback.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(PlaybackStress, CommandsReplaceSamplesWhileTheCallbackPlays) {
    std::atomic<bool> done{false};
    std::atomic<long> buffers{0}, bad{0};
    std::thread audio([&] {
        std::vector<double> buffer(512);
        while (!done.load()) {
            rtCallback(buffer.data(), nullptr, 512, 0.0, 0, nullptr);
            // Every sound published below is one constant value; silence pads the end.
            for (double v : buffer)
                if (v != 0.0 && v != buffer.front())
                    bad.fetch_add(1);
            buffers.fetch_add(1);
        }
    });

    for (int round = 0; round < 3000; ++round) {
        vsamps = Samples(round % 7 == 0 ? 100 : 3000 + round % 500, round % 2 ? 0.25 : 0.5);
        switch (round % 4) {
        case 0: // Open: the copy of the samples as read
            veffect.publish(vsamps);
            break;
        case 1: // Apply
            doReverse();
            break;
        case 2:
            doAmplify(0.5);
            break;
        case 3: // Play
            playPos = 0;
            break;
        }
        if (round % 3 == 0)
            veffect.publish(Samples(round % 11, -0.25));
    }
    done = true;
    audio.join();
    EXPECT_GT(buffers.load(), 0);
    EXPECT_EQ(bad.load(), 0);
    veffect.publish(Samples());
    vsamps.clear();
}

} // namespace
