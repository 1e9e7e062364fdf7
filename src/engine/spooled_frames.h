#pragma once

#include "engine/frame_source.h"
#include "engine/sample_spool.h"

#include <functional>

// A source's frames read through once and kept as 64-bit floats in a file without a
// name, for a step that reads them backwards: a source that makes its frames only
// forwards would otherwise make them again from its start for every block.
class SpooledFrames : public FrameSource {
  public:
    // Throws wavfx::ReadFailed when the frames cannot be read or kept. `progress`, when
    // given, is told the part read after each block.
    explicit SpooledFrames(FrameSource& source, const std::function<void(double)>& progress = {});

    std::uint64_t frames() const override { return frames_; }
    std::size_t channels() const override { return channels_; }
    void read(std::uint64_t from, double* out, std::size_t count) override;
    bool readsAnywhere() const override { return true; }
    // Gives the room of the frames back, once nothing reads them again.
    void release() { spool_.release(); }

  private:
    SampleSpool spool_;
    std::uint64_t frames_;
    std::size_t channels_;
};
