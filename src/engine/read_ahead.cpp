#include "engine/read_ahead.h"

#include "engine/block_size.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Blocks made ahead at most: a window that slides along its source reads several at once.
constexpr std::size_t kDepth = 8;

} // namespace

ReadAhead::ReadAhead(FrameSource& source)
    : source_(source), blockFrames_(blockFramesFor(source.channels())) {}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    for (Block& block : made_)
        spare_.push_back(std::move(block.frames));
    made_.clear();
    taken_ = 0;
    stopping_ = false;
    failure_ = nullptr;
}

void ReadAhead::start(std::uint64_t from) {
    next_ = from;
    try {
        thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        alone_ = true; // no thread to be had: every read is the reader's own
    }
}

// Whatever the making throws (a read that failed, memory that ran out) reaches the
// reader, never out of the thread.
void ReadAhead::work() {
    try {
        makeAhead();
    } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void ReadAhead::makeAhead() {
    const std::size_t channels = source_.channels();
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || made_.size() < kDepth; });
        if (stopping_ || next_ >= source_.frames())
            return;
        const std::uint64_t first = next_;
        const auto count =
            std::size_t(std::min<std::uint64_t>(blockFrames_, source_.frames() - first));
        std::vector<double> frames;
        if (!spare_.empty()) {
            frames = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        frames.resize(count * channels);
        source_.read(first, frames.data(), count);
        lock.lock();
        made_.push_back({first, count, std::move(frames)});
        next_ = first + count;
        changed_.notify_all();
    }
}

void ReadAhead::take(double* out, std::size_t count) {
    const std::size_t channels = source_.channels();
    std::unique_lock<std::mutex> lock(mutex_);
    for (std::size_t done = 0; done < count;) {
        changed_.wait(lock, [&] { return !made_.empty() || failure_; });
        if (made_.empty()) {
            const std::exception_ptr failure = failure_;
            lock.unlock();
            stop();
            std::rethrow_exception(failure);
        }
        Block& block = made_.front();
        const std::size_t n = std::min(count - done, block.count - taken_);
        std::memcpy(out + done * channels, block.frames.data() + taken_ * channels,
                    n * channels * sizeof(double));
        done += n;
        taken_ += n;
        if (taken_ == block.count) {
            spare_.push_back(std::move(block.frames));
            made_.pop_front();
            taken_ = 0;
            changed_.notify_all();
        }
    }
}

void ReadAhead::read(std::uint64_t from, double* out, std::size_t count) {
    const bool follows = from == lastEnd_;
    lastEnd_ = from + count;
    if (follows && thread_.joinable())
        return take(out, count);
    stop();
    source_.read(from, out, count);
    if (follows && lastEnd_ < source_.frames() && !alone_)
        start(lastEnd_);
}
