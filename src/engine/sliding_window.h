#pragma once

#include "effects/effect.h"
#include "engine/frame_source.h"

#include <cstddef>
#include <vector>

// A sound's frames held a window at a time, for the effects that read forwards, a
// little behind or ahead of what they write: memory stays at the window's size whatever
// the sound's length. The window slides forwards when later frames are asked for and
// starts again further back when earlier ones are. Its first `headFrames` frames are
// kept aside once read, for a run that comes back to them at its end (Change speed's
// wrap to the start): the channels of a sound share the window, and the first channel's
// wrap would otherwise take the window from the next ones' last reads. Its spans hold
// the sound's channels() values a frame, interleaved.
class SlidingWindow : public SoundSource {
  public:
    SlidingWindow(FrameSource& sound, std::size_t capacity, std::size_t headFrames = 0);

    // A span holding frames [from, to), with to - from <= capacity and to <= the
    // sound's frames. Throws wavfx::ReadFailed when the frames cannot be read.
    SoundSpan cover(std::size_t from, std::size_t to) override;

  private:
    FrameSource& sound_;
    std::size_t channels_;
    std::size_t capacity_;
    std::vector<double> buffer_; // frames [first_, first_ + filled_)
    std::size_t first_ = 0;
    std::size_t filled_ = 0;
    std::vector<double> head_; // the sound's first frames, once read
    bool headHeld_ = false;
};
