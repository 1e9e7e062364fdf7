#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wavfx {

// Hands each chunk of the WAV (or RF64) file open on `fd` to `each`, in file order: its
// id, where its body starts and its size (RF64's data size from its ds64 chunk), until
// `each` returns false or the chunks end. A data chunk of no stated size (a stream's)
// runs to the end of the file: it is handed over with the bytes to the end as its size,
// and the walk stops there. Nothing for a file that is not a WAV file; the descriptor is
// not moved.
void forEachRiffChunk(
    int fd,
    const std::function<bool(const std::string& id, std::uint64_t body, std::uint64_t size)>& each);

// Whether the bytes of the file from `from` to its end are whole chunks, each an id of
// printable ASCII and a body within the file: after a data chunk of size 0 they are then
// the file's other chunks (tags), not the samples of a stream that never stated its size.
bool wholeChunksToTheEnd(int fd, std::uint64_t from);

} // namespace wavfx
