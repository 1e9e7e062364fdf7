#include "cli/sliding_window.h"

#include <algorithm>
#include <cstring>

SlidingWindow::SlidingWindow(InputSound& sound, std::size_t capacity)
    : sound_(sound), channels_(sound.channels()), capacity_(std::max<std::size_t>(capacity, 2)),
      buffer_(capacity_ * channels_) {}

SoundSpan SlidingWindow::cover(std::size_t from, std::size_t to) {
    if (from < first_ || to > first_ + capacity_) {
        // Keeps what is held from `from` on at the start of the buffer; going back, or
        // past all that is held, starts afresh at `from`.
        const std::size_t keep =
            from >= first_ && from < first_ + filled_ ? first_ + filled_ - from : 0;
        std::memmove(buffer_.data(), buffer_.data() + (filled_ - keep) * channels_,
                     keep * channels_ * sizeof(double));
        first_ = from;
        filled_ = keep;
    }
    if (to > first_ + filled_) {
        // Reads ahead as far as the buffer and the sound go.
        const std::size_t end =
            std::size_t(std::min<std::uint64_t>(first_ + capacity_, sound_.frames()));
        sound_.read(first_ + filled_, buffer_.data() + filled_ * channels_, end - first_ - filled_);
        filled_ = end - first_;
    }
    return {buffer_.data(), first_, first_ + filled_};
}
