#pragma once

#include "base/failures.h"
#include "metadata/metadata.h"

#include <vector>

namespace wavfx {

// Replaces the comment packet of the Ogg Vorbis or Opus stream in the file open on `fd`,
// as libsndfile wrote it (one stream, its header packets ending a page), by one of `tags`,
// every name and repeat, keeping its vendor string: libsndfile writes ten names alone.
// The header pages after the first are laid out anew, and every page after them is
// renumbered and its checksum made again. The reason where it could not be done.
Failure replaceOggComments(int fd, const std::vector<Tag>& tags);

// The same, the stream with its new comments written at `out`'s position: the file open
// on `in` is left as it is.
Failure copyOggWithComments(int in, int out, const std::vector<Tag>& tags);

} // namespace wavfx
