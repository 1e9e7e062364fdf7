#pragma once

#include <cstdint>

namespace wav {

// Whether a sound of this many frames can be held in memory beside a result of like
// size.
bool fitsInMemory(std::uint64_t frames);

} // namespace wav
