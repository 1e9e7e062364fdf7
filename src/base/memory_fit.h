#pragma once

#include <cstdint>

namespace wavfx {

// The bytes the process may still take before something ends it or refuses it: the
// least of what the system has available (MemAvailable), what each memory cgroup it is
// in allows beyond what that cgroup holds (its own and those above it; cgroup v2's
// memory.max and memory.current, v1's memory.limit_in_bytes and memory.usage_in_bytes),
// and what its address-space limit leaves (RLIMIT_AS).
std::uint64_t memoryAvailable();

// Whether a sound of this many frames can be held in memory beside a result of like
// size.
bool fitsInMemory(std::uint64_t frames);

} // namespace wavfx
