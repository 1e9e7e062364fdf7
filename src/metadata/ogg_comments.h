#pragma once

#include "metadata/metadata.h"

#include <vector>

namespace wavfx {

// The tags of the Ogg Vorbis or Opus file open on `fd`: its first stream's comment
// packet, every field of it (libsndfile gives ten names alone). None where the file has
// no such packet. The descriptor is not moved.
std::vector<Tag> readOggComments(int fd);

} // namespace wavfx
