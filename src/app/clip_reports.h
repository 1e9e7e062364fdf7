#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "wav/samples.h"

// Echo's debug line for each mixed sample above 1.0, written in order on a thread of
// its own: a loud sound has millions of them, and the window answers again as soon as
// the result is published, not once they are all out.
class ClipReports {
  public:
    // The positions to report, one bit each: bit i % 64 of word i / 64 is position i.
    using Mask = std::vector<std::uint64_t>;
    // The positions of the samples above `level`, in one pass without branches.
    static Mask above(const Samples& samples, double level);

    ClipReports() = default;
    ~ClipReports();
    ClipReports(const ClipReports&) = delete;
    ClipReports& operator=(const ClipReports&) = delete;

    // Queues the lines of one result, after those of the results before it.
    void post(Mask positions);
    // Waits until every line queued is written.
    void flush();
    // Stops, waiting up to `bound` for the lines still queued; those not written by then
    // are dropped.
    void finish(std::chrono::milliseconds bound);

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Mask> queue_;
    bool writing_ = false;
    bool stop_ = false;
    std::atomic<bool> stopping_{false}; // read by the writer between lines
    std::thread thread_;
};

// The window's writer of Echo's lines.
ClipReports& clipReports();
