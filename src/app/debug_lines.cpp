#include "app/debug_lines.h"

#include <QDebug>

#include <algorithm>

DebugLines::~DebugLines() { finish(std::chrono::milliseconds(1000)); }

DebugLines::Mask DebugLines::above(const Samples& samples, double level) {
    Mask mask((samples.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        mask[i / 64] |= std::uint64_t(samples[i] > level) << (i % 64);
    return mask;
}

void DebugLines::postClipped(Mask positions) {
    if (std::any_of(positions.begin(), positions.end(), [](std::uint64_t w) { return w != 0; }))
        push({std::move(positions), nullptr});
}

void DebugLines::post(std::function<void()> write) { push({{}, std::move(write)}); }

void DebugLines::push(Item item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_)
        return;
    queue_.push_back(std::move(item));
    if (!thread_.joinable())
        thread_ = std::thread([this] { loop(); });
    wake_.notify_one();
}

void DebugLines::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void DebugLines::finish(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait_until(lock, deadline, [this] { return queue_.empty() && !writing_; });
    stop_ = true;
    stopping_ = true;
    queue_.clear();
    wake_.notify_one();
    // The writer stops at its next line, unless a write of its own is blocked (a
    // terminal that does not read): then it is left to the end of the process.
    const bool stopped =
        idle_.wait_for(lock, std::chrono::milliseconds(200), [this] { return !writing_; });
    lock.unlock();
    if (!thread_.joinable())
        return;
    if (stopped)
        thread_.join();
    else
        thread_.detach();
}

void DebugLines::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_)
            break;
        const Item item = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        if (item.line)
            item.line();
        const Mask& positions = item.clipped;
        for (std::size_t word = 0; word < positions.size() && !stopping_.load(); ++word)
            for (std::uint64_t bits = positions[word]; bits != 0; bits &= bits - 1)
                qDebug() << quint64(word * 64 + std::uint64_t(__builtin_ctzll(bits)))
                         << " clipped ";
        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
    writing_ = false;
    idle_.notify_all();
}

DebugLines& debugLines() {
    // Never destroyed: the window finishes it as it closes, and a writer blocked on a
    // terminal may outlive that.
    static DebugLines* lines = new DebugLines;
    return *lines;
}
