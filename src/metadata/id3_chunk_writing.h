#pragma once

#include "base/failures.h"
#include "metadata/id3_tag.h"

#include <vector>

namespace wavfx {

// Writes at `out` the WAV (RIFF) or AIFF file open on `in` with `texts` among the user's
// text frames of its ID3 chunk, in place of those of their descriptions (a chunk is made
// where it has none). Every other chunk is kept as it is, in its order; the ID3 chunk
// comes last (one more ID3 chunk, which no reader takes, is left out). The reason where it could
// not be done: another container, chunks that run past the file's end, or an ID3 tag whose frames
// cannot be read.
Failure copyWithId3Texts(int in, int out, const std::vector<Id3Text>& texts);

} // namespace wavfx
