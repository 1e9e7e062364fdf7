#pragma once

#include "base/failures.h"
#include "base/file_descriptor.h"

#include <cstdint>
#include <vector>

// libsndfile does not return from a WAV file whose LIST chunk holds a part of a size
// that, read as a signed number, is negative (it steps back to where it was, for ever),
// nor from some whose part runs past the LIST's end. Such a file is read from a copy in
// which those chunks are JUNK, which every reader passes over.
namespace wavfx {

// Where the LIST chunks of the WAV file open on `fd` hold such a part; none for
// a file that is not a WAV file. The descriptor is not moved.
std::vector<std::uint64_t> damagedListChunks(int fd);

// A copy of the file open on `fd`, from its start, in which the chunks at `lists` are
// JUNK; in a file without a name (see unnamedTemporaryFile), positioned at its start.
Made<FileDescriptor> copyPassingOver(int fd, const std::vector<std::uint64_t>& lists);

} // namespace wavfx
