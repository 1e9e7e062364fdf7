#include "engine/sliding_window.h"

#include <algorithm>
#include <cstring>

SlidingWindow::SlidingWindow(FrameSource& sound, std::size_t capacity, std::size_t headFrames)
    : sound_(sound), channels_(sound.channels()),
      // Never wider than the sound.
      capacity_(
          std::max<std::size_t>(std::size_t(std::min<std::uint64_t>(capacity, sound.frames())), 2)),
      buffer_(capacity_ * channels_),
      head_(std::size_t(std::min<std::uint64_t>(headFrames, sound.frames())) * channels_) {}

SoundSpan SlidingWindow::cover(std::size_t from, std::size_t to) {
    const std::size_t headEnd = head_.size() / channels_;
    const bool held = from >= first_ && to <= first_ + capacity_;
    if (!held && headHeld_ && to <= headEnd)
        return {head_.data(), 0, headEnd};
    if (!held) {
        // Going forwards, keeps up to half the window behind `to` (the other channels of a
        // block read from where this one started); going back, or past all that is held,
        // starts afresh at `from`.
        std::size_t first = from;
        if (from >= first_ && from < first_ + filled_)
            first = std::max(first_, std::min(from, to - std::min(to, capacity_ / 2)));
        const std::size_t keep =
            first >= first_ && first < first_ + filled_ ? first_ + filled_ - first : 0;
        std::memmove(buffer_.data(), buffer_.data() + (filled_ - keep) * channels_,
                     keep * channels_ * sizeof(double));
        first_ = first;
        filled_ = keep;
    }
    if (to > first_ + filled_) {
        // Reads ahead as far as the buffer and the sound go.
        const std::size_t end =
            std::size_t(std::min<std::uint64_t>(first_ + capacity_, sound_.frames()));
        sound_.read(first_ + filled_, buffer_.data() + filled_ * channels_, end - first_ - filled_);
        filled_ = end - first_;
    }
    if (!headHeld_ && first_ == 0 && filled_ * channels_ >= head_.size()) {
        std::copy(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_.size()), head_.begin());
        headHeld_ = true;
    }
    return {buffer_.data(), first_, first_ + filled_};
}
