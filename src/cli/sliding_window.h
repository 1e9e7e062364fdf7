#pragma once

#include "effects/effect.h"
#include "wav/wav_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A file's frames as readFile gives them, held a window at a time for the effects that
// read forwards, a little behind or ahead of what they write: memory stays
// at the window's size whatever the file's length. The window slides forwards when
// later frames are asked for; earlier frames than it holds (Change speed's wrap to the
// start) come from a copy of the first frames or, past those, from reading the file
// again from its start.
class SlidingWindow : public SoundSource {
  public:
    SlidingWindow(const std::string& path, std::size_t capacity);

    bool ok() const { return reader_->ok(); }
    const std::string& error() const { return reader_->error(); }
    std::uint64_t frames() const { return frames_; }

    // A span holding frames [from, to), with to - from <= capacity and to <= frames().
    // Throws std::runtime_error when the file cannot be opened again to go back, or has
    // fewer frames than when it was opened.
    SoundSpan cover(std::size_t from, std::size_t to) override;

  private:
    void open();
    void restart();
    void slideTo(std::size_t from);
    void fill();

    std::string path_;
    std::optional<wav::Reader> reader_;
    std::optional<wav::FrameStream> stream_;
    std::uint64_t frames_ = 0;
    std::vector<double> buffer_; // frames [first_, first_ + filled_)
    std::size_t first_ = 0;
    std::size_t filled_ = 0;
    std::vector<double> head_; // the file's first frames
};
