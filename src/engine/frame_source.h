#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A sound's frames, read at positions a caller chooses, channels() values a frame,
// interleaved: a file as read (InputSound), or the result of an effect applied to
// another source as it is read (StepResult). Reading forwards is what every source does
// fast; a source may make earlier frames again from its start.
class FrameSource {
  public:
    virtual ~FrameSource() = default;
    virtual std::uint64_t frames() const = 0;
    virtual std::size_t channels() const = 0;
    // Frames [from, from + count), which lie within frames(); throws wavfx::ReadFailed
    // when they cannot be read.
    virtual void read(std::uint64_t from, double* out, std::size_t count) = 0;
    // Whether frames read in any order cost no more than read forwards: a file read in
    // place or kept, not one decoded again from its start for earlier frames.
    virtual bool readsAnywhere() const = 0;
};

// Every frame of a source read from its start, a block at a time, each block handed to
// `each` (its frames, interleaved, and their count); `progress`, when given, is told the
// part read after each block. Throws what the source's reads throw.
void readThrough(FrameSource& source, const std::function<void(const double*, std::size_t)>& each,
                 const std::function<void(double)>& progress = {});
