#include "cli/sliding_window.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Enough for Change speed's wrap, which lands within a few samples of the start.
constexpr std::size_t kHeadFrames = 4096;

} // namespace

SlidingWindow::SlidingWindow(const std::string& path, std::size_t capacity)
    : path_(path), buffer_(std::max<std::size_t>(capacity, 2)) {
    open();
    frames_ = stream_->frames();
}

SoundSpan SlidingWindow::cover(std::size_t from, std::size_t to) {
    if (from < first_) {
        if (to <= head_.size())
            return {head_.data(), 0, head_.size()};
        restart();
    }
    while (to > first_ + filled_) {
        if (to > first_ + buffer_.size())
            slideTo(from);
        fill();
    }
    return {buffer_.data(), first_, first_ + filled_};
}

// Reads the file from its start, with nothing held yet.
void SlidingWindow::open() {
    stream_.reset();
    reader_.emplace(path_);
    stream_.emplace(*reader_);
    first_ = 0;
    filled_ = 0;
}

void SlidingWindow::restart() {
    open();
    if (!ok())
        throw std::runtime_error(error());
}

// Drops the frames before `from`, keeping those after it at the start of the buffer.
void SlidingWindow::slideTo(std::size_t from) {
    const std::size_t drop = std::min(from - first_, filled_);
    std::memmove(buffer_.data(), buffer_.data() + drop, (filled_ - drop) * sizeof(double));
    first_ += drop;
    filled_ -= drop;
}

void SlidingWindow::fill() {
    const std::size_t got = stream_->next(buffer_.data() + filled_, buffer_.size() - filled_);
    if (got == 0)
        throw std::runtime_error("the file has fewer frames than when it was opened");
    if (first_ == 0 && filled_ == 0 && head_.empty())
        head_.assign(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(std::min(got, kHeadFrames)));
    filled_ += got;
}
