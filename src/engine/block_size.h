#pragma once

#include <algorithm>
#include <cstddef>

// Files are read and written a block of this many frames at a time: memory stays small
// whatever their length.
constexpr std::size_t kBlockFrames = 1 << 16;

// The frames of a block of a file of `channels` channels: a block holds about as many
// samples whatever the channels, so that memory does not grow with them.
constexpr std::size_t blockFramesFor(std::size_t channels) {
    return std::max<std::size_t>(64, kBlockFrames / std::max<std::size_t>(channels, 1));
}
