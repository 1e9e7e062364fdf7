#pragma once

#include <cstdint>

namespace wav {

// libsndfile counts the pad byte that follows an odd number of sample bytes in an AIFF
// file's SSND chunk size, and, for one byte a frame, as one more frame in its COMM
// chunk: a frame that was never written, read back as a click. This sets both, in the
// AIFF file open on `fd`, to the `frames` frames of `dataBytes` bytes written; the pad
// byte stays, as AIFF asks. False where a chunk cannot be found, read or written.
bool countTheSamplesAlone(int fd, std::uint64_t frames, std::uint64_t dataBytes);

} // namespace wav
