#pragma once

#include "base/samples.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The effects' lines on the debug stream, written in order on a thread of their own:
// Echo has one for each mixed sample above 1.0, millions for a loud sound, and the window
// answers again as soon as a result is published, not once its lines are all out. A
// line of a later Apply (Random snips' count) comes after those of the earlier ones.
class DebugLines {
  public:
    // Positions to report, one bit each: bit i % 64 of word i / 64 is position i.
    using Mask = std::vector<std::uint64_t>;
    // The positions of the samples above `level`, in one pass without branches.
    static Mask above(const Samples& samples, double level);

    DebugLines() = default;
    ~DebugLines();
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    // Queues Echo's line for each position ("N  clipped "), in order.
    void postClipped(Mask positions);
    // Queues one line, written by `write` on the writer's thread.
    void post(std::function<void()> write);
    // Waits until every line queued is written.
    void flush();
    // Waits up to `bound` for the lines still queued, drops those not written by then,
    // and stops the writer at its next line: nothing is written after this returns. A
    // line posted later starts a writer again.
    void finish(std::chrono::milliseconds bound);

  private:
    struct Item {
        Mask clipped;
        std::function<void()> line;
    };
    void push(Item item);
    void loop(unsigned generation);
    // Whether the writer of `generation` may write another line.
    bool current(unsigned generation) const { return generation_.load() == generation; }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    bool writing_ = false; // the current writer is writing an item
    // Raised by finish(): a writer of an earlier generation stops, and leaves the state
    // to the writer started after it. Read by the writer before each line.
    std::atomic<unsigned> generation_{0};
    std::thread thread_;
};

// The window's writer of the effects' debug lines.
DebugLines& debugLines();
