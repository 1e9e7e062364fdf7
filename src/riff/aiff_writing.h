#pragma once

#include "base/failures.h"

#include <cstdint>
#include <string>

// What is done to an AIFF file after libsndfile has written and closed it.
namespace wavfx {

// libsndfile counts the pad byte that follows an odd number of sample bytes in an AIFF
// file's SSND chunk size, and, for one byte a frame, as one more frame in its COMM
// chunk: a frame that was never written, read back as a click. This sets both, in the
// AIFF file open on `fd`, to the `frames` frames of `dataBytes` bytes written; the pad
// byte stays, as AIFF asks. False where a chunk cannot be found, read or written.
bool countTheSamplesAlone(int fd, std::uint64_t frames, std::uint64_t dataBytes);

// Appends a chunk (`id`, `body`, and a pad byte where its size is odd) to the end of the
// AIFF file open on `fd`, and counts it in the FORM chunk's size; the reason where it
// would pass the 4 GiB that size counts, or a write failed.
Failure appendAiffChunk(int fd, const char* id, const std::string& body);

} // namespace wavfx
