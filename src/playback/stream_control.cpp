/*
 * Hands operations one at a time from run() to a worker thread that stays in loop(). run() fills
 * pending_ and waits on done_; loop() takes the operation, runs it, stores its error and raises
 * finished_. mutex_ guards the state the two share.
 */
#include "playback/stream_control.h"

namespace {

thread_local bool operationThread = false;

} // namespace

bool onStreamOperationThread() { return operationThread; }

// thread_ is declared last, so the members loop() uses are built before the thread starts.
StreamControl::StreamControl() : thread_([this] { loop(); }) {}

StreamControl::~StreamControl() {
    bool idle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        idle = !running_;
    }
    wake_.notify_one();
    // A thread held by a stalled server cannot be waited for: it is left to the end of
    // the process.
    if (idle)
        thread_.join();
    else
        thread_.detach();
}

StreamControl::Result StreamControl::run(std::function<std::string()> operation,
                                         std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_ || pending_)
        return {Outcome::Busy, {}};
    pending_ = std::move(operation);
    // Only one operation is admitted at a time, so the next to finish is this one: with finished_
    // at 4, the ticket is 5.
    const std::uint64_t ticket = finished_ + 1;
    wake_.notify_one();
    if (!done_.wait_for(lock, bound, [&] { return finished_ >= ticket; }))
        return {Outcome::TimedOut, {}};
    return {Outcome::Done, error_};
}

bool StreamControl::stuck() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || pending_;
}

void StreamControl::loop() {
    operationThread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_; });
        if (!pending_)
            return;
        const std::function<std::string()> operation = std::move(pending_);
        // A moved-from std::function may still test as full, and the loop would then run it again.
        pending_ = nullptr;
        running_ = true;
        // Unlocked, so that run() can time out and stuck() can answer during the operation.
        lock.unlock();
        std::string error = operation();
        lock.lock();
        running_ = false;
        error_ = std::move(error);
        ++finished_;
        done_.notify_all();
    }
}

StreamControl& streamControl() {
    // Never destroyed: at exit its thread may still be held by a stalled server.
    static StreamControl* control = new StreamControl;
    return *control;
}
