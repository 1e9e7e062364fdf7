#pragma once

#include <cstddef>
#include <functional>

namespace wavfx {

// Calls `each` for 0..count-1, on up to `threads` threads at once (the caller's among
// them; fewer where the system gives no more), and returns once every call ended, every
// thread joined. The first exception a call threw is thrown then; the calls not begun
// by that time are not made.
void eachAtOnce(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& each);

} // namespace wavfx
