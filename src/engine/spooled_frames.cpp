#include "engine/spooled_frames.h"

#include "engine/block_size.h"

#include <sndfile.h>

#include <algorithm>
#include <vector>

SpooledFrames::SpooledFrames(FrameSource& source, const std::function<void(double)>& progress)
    : spool_(SF_FORMAT_DOUBLE), frames_(source.frames()), channels_(source.channels()) {
    const std::size_t block = blockFramesFor(channels_);
    std::vector<double> frames(block * channels_);
    for (std::uint64_t from = 0; from < frames_; from += block) {
        const auto count = std::size_t(std::min<std::uint64_t>(block, frames_ - from));
        source.read(from, frames.data(), count);
        spool_.append(frames.data(), count * channels_);
        if (progress)
            progress(double(from + count) / double(frames_));
    }
}

void SpooledFrames::read(std::uint64_t from, double* out, std::size_t count) {
    spool_.read(from * channels_, out, count * channels_);
}
