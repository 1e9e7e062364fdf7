#pragma once

#include <cstddef>

// Files are read and written a block of this many frames at a time: memory stays small
// whatever their length.
constexpr std::size_t kBlockFrames = 1 << 16;
