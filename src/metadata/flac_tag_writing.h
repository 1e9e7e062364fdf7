#pragma once

#include "base/failures.h"
#include "metadata/metadata.h"

#include <vector>

namespace wavfx {

// Writes at `out` the FLAC file open on `in` with `set` among its tags: its
// VORBIS_COMMENT block holds them in place of the tags of their names, its vendor string
// and other tags kept (a block is added after STREAMINFO where it has none). Every other
// byte is kept: an ID3v2 tag before the stream, the other metadata blocks, the audio
// frames; padding takes up what the comments grow or shrink by, where it can. The
// reason where it could not be done.
Failure copyFlacWithTags(int in, int out, const std::vector<Tag>& set);

} // namespace wavfx
