#include "engine/spooled_frames.h"

#include <sndfile.h>

SpooledFrames::SpooledFrames(FrameSource& source, const std::function<void(double)>& progress)
    : spool_(SF_FORMAT_DOUBLE), frames_(source.frames()), channels_(source.channels()) {
    readThrough(
        source,
        [&](const double* frames, std::size_t count) { spool_.append(frames, count * channels_); },
        progress);
}

void SpooledFrames::read(std::uint64_t from, double* out, std::size_t count) {
    spool_.read(from * channels_, out, count * channels_);
}
