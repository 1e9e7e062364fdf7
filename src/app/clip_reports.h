#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Echo's debug line for each mixed sample above 1.0, written in order on a thread of
// its own: a loud sound has millions of them, and the window answers again as soon as
// the result is published, not once they are all out.
class ClipReports {
  public:
    ClipReports() = default;
    ~ClipReports();
    ClipReports(const ClipReports&) = delete;
    ClipReports& operator=(const ClipReports&) = delete;

    // Queues the lines of one result, after those of the results before it.
    void post(std::vector<std::uint64_t> positions);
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
    std::deque<std::vector<std::uint64_t>> queue_;
    bool writing_ = false;
    bool stop_ = false;
    std::atomic<bool> stopping_{false}; // read by the writer between lines
    std::thread thread_;
};

// The window's writer of Echo's lines.
ClipReports& clipReports();
