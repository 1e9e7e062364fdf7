#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace wav {

// Hands each chunk of the WAV (or RF64) file open on `fd` to `each`, in file order: its
// id, where its body starts and its size (RF64's data size from its ds64 chunk), until
// `each` returns false or the chunks end. A data chunk of no stated size (a stream's)
// runs to the end of the file: the walk stops there. Nothing for a file that is not a
// WAV file; the descriptor is not moved.
void forEachRiffChunk(
    int fd,
    const std::function<bool(const std::string& id, std::uint64_t body, std::uint64_t size)>& each);

} // namespace wav
