#pragma once

#include "engine/frame_source.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// A source's frames made ahead, on a thread of their own, while its reader works on the
// ones before: the steps of a chain then run at once, as processes joined by pipes do.
// A read that follows the one before is served from the blocks made ahead; any other is
// read from the source on the reader's thread, the thread stopped first, and reading
// ahead starts again once reads follow each other. The source is read by one thread at a
// time, and its frames are the same whichever reads them.
class ReadAhead : public FrameSource {
  public:
    explicit ReadAhead(FrameSource& source);
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    std::uint64_t frames() const override { return source_.frames(); }
    std::size_t channels() const override { return source_.channels(); }
    void read(std::uint64_t from, double* out, std::size_t count) override;
    bool readsAnywhere() const override { return source_.readsAnywhere(); }
    // Stops the thread, once the reader is done: the source is its own again.
    void stop();

  private:
    struct Block {
        std::uint64_t first;
        std::size_t count;
        std::vector<double> frames;
    };
    void start(std::uint64_t from);
    void work();
    void makeAhead();
    // Copies the next `count` frames of the blocks made, waiting for them.
    void take(double* out, std::size_t count);

    FrameSource& source_;
    std::size_t blockFrames_;
    std::uint64_t lastEnd_ = 0; // where the last read ended
    bool alone_ = false;        // no thread could be started
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> made_;                 // blocks made, not yet read through, in order
    std::size_t taken_ = 0;                  // frames of the first block read
    std::uint64_t next_ = 0;                 // the first frame the thread has yet to make
    bool stopping_ = false;                  // the thread is asked to end
    std::exception_ptr failure_;             // what the thread's read of the source threw
    std::vector<std::vector<double>> spare_; // blocks read through, for the next ones
    std::thread thread_;
};
