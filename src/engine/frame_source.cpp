#include "engine/frame_source.h"

#include "engine/block_size.h"

#include <algorithm>
#include <vector>

void readThrough(FrameSource& source, const std::function<void(const double*, std::size_t)>& each,
                 const std::function<void(double)>& progress) {
    const std::size_t channels = source.channels();
    const std::size_t block = blockFramesFor(channels);
    std::vector<double> frames(block * channels);
    for (std::uint64_t from = 0; from < source.frames(); from += block) {
        const auto count = std::size_t(std::min<std::uint64_t>(block, source.frames() - from));
        source.read(from, frames.data(), count);
        each(frames.data(), count);
        if (progress)
            progress(double(from + count) / double(source.frames()));
    }
}
