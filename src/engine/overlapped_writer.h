#pragma once

#include "sound_file/writer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Writes a result on a thread of its own while the next block is made: encoding and
// writing take one core, reading and the effect the other. Two buffers take turns: one
// filled here, the other written there. A result of one block has nothing to overlap:
// it is written here, without a thread.
class OverlappedWriter {
  public:
    // `samplesPerBlock`: the largest block handed over, in samples (frames × channels);
    // `blocks`: how many are handed over.
    OverlappedWriter(wavfx::Writer& writer, std::size_t samplesPerBlock, std::uint64_t blocks);
    ~OverlappedWriter();
    OverlappedWriter(const OverlappedWriter&) = delete;
    OverlappedWriter& operator=(const OverlappedWriter&) = delete;

    // The buffer to fill next, free of any write.
    double* buffer() { return buffers_[filling_].data(); }
    // Hands the filled buffer over, `frames` frames of it, to be written after those
    // handed before. False once a write has failed (the writer says why).
    bool handOver(std::size_t frames);
    // Waits until all that was handed over is written; a failure is the writer's to tell.
    void finish();

  private:
    void loop();
    // Throws, on the caller's thread, what a write on the writer's thread threw; the
    // mutex is held.
    void rethrow();

    wavfx::Writer& writer_;
    std::vector<double> buffers_[2];
    int filling_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int pending_ = -1; // the buffer waiting to be written, or -1
    std::size_t pendingFrames_ = 0;
    int writing_ = -1; // the buffer being written, or -1
    bool failed_ = false;
    std::exception_ptr thrown_; // of a write on the thread, not yet given to the caller
    bool quit_ = false;
    std::thread thread_;
};
