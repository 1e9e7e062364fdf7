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
    queue_.push_back(std::move(item));
    if (!thread_.joinable())
        thread_ = std::thread([this, generation = generation_.load()] { loop(generation); });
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
    queue_.clear();
    ++generation_;
    wake_.notify_all();
    // The writer stops before its next line, unless a write of its own is blocked (a
    // terminal that does not read): then it is left to the end of the process, and
    // writes nothing more once that write returns.
    const bool stopped =
        idle_.wait_for(lock, std::chrono::milliseconds(200), [this] { return !writing_; });
    writing_ = false;
    std::thread writer = std::move(thread_);
    lock.unlock();
    if (!writer.joinable())
        return;
    if (stopped)
        writer.join();
    else
        writer.detach();
}

void DebugLines::loop(unsigned generation) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return !current(generation) || !queue_.empty(); });
        if (!current(generation))
            return;
        const Item item = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        if (item.line)
            item.line();
        const Mask& positions = item.clipped;
        for (std::size_t word = 0; word < positions.size(); ++word)
            for (std::uint64_t bits = positions[word]; bits != 0 && current(generation);
                 bits &= bits - 1)
                qDebug() << quint64(word * 64 + std::uint64_t(__builtin_ctzll(bits)))
                         << " clipped ";
        lock.lock();
        // A writer that finish() has given up on leaves the state to the next one.
        if (!current(generation) && std::this_thread::get_id() != thread_.get_id())
            return;
        writing_ = false;
        idle_.notify_all();
        if (!current(generation))
            return;
    }
}

DebugLines& debugLines() {
    // Never destroyed: the window finishes it as it closes, and a writer blocked on a
    // terminal may outlive that.
    static DebugLines* lines = new DebugLines;
    return *lines;
}
