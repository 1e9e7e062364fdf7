#include "engine/overlapped_writer.h"

#include <system_error>
#include <utility>

OverlappedWriter::OverlappedWriter(wavfx::Writer& writer, std::size_t samplesPerBlock,
                                   std::uint64_t blocks)
    : writer_(writer), buffers_{std::vector<double>(samplesPerBlock),
                                std::vector<double>(blocks > 1 ? samplesPerBlock : 0)} {
    if (blocks > 1) {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            // No thread to be had: each block is written as it is handed over.
        }
    }
}

OverlappedWriter::~OverlappedWriter() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool OverlappedWriter::handOver(std::size_t frames) {
    if (!thread_.joinable()) {
        failed_ = failed_ || !writer_.write(buffers_[0].data(), frames);
        return !failed_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The buffer handed over before is taken up before this one is queued behind it.
    changed_.wait(lock, [this] { return pending_ < 0; });
    rethrow();
    if (failed_)
        return false;
    pending_ = filling_;
    pendingFrames_ = frames;
    filling_ = 1 - filling_;
    changed_.notify_all();
    // The buffer to fill next may still be being written.
    changed_.wait(lock, [this] { return writing_ != filling_; });
    rethrow();
    return !failed_;
}

void OverlappedWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_ < 0 && writing_ < 0; });
    rethrow();
}

void OverlappedWriter::rethrow() {
    if (thrown_)
        std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void OverlappedWriter::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || pending_ >= 0; });
        if (pending_ < 0)
            return;
        const int buffer = pending_;
        const std::size_t frames = pendingFrames_;
        pending_ = -1;
        writing_ = buffer;
        changed_.notify_all();
        lock.unlock();
        bool ok = false;
        std::exception_ptr thrown;
        try {
            ok = writer_.write(buffers_[buffer].data(), frames);
        } catch (...) {
            thrown = std::current_exception(); // memory run out: the writer's caller is told
        }
        lock.lock();
        writing_ = -1;
        failed_ |= !ok;
        if (thrown && !thrown_)
            thrown_ = thrown;
        changed_.notify_all();
    }
}
