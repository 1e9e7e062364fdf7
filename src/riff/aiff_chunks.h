#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wavfx {

// Hands each chunk of the AIFF or AIFC file open on `fd` to `each`, in file order: its id,
// where the chunk starts (its id; its body 8 bytes on) and its size, until `each` returns
// false or the chunks end. False where `each` stopped it or a chunk's header could not be
// read; nothing for a file that is not AIFF. The descriptor is not moved.
bool forEachAiffChunk(
    int fd,
    const std::function<bool(const std::string& id, std::uint64_t at, std::uint32_t size)>& each);

} // namespace wavfx
