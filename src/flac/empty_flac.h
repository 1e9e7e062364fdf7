#pragma once

#include "metadata/metadata.h"

#include <sndfile.h>

#include <string>

// libsndfile writes nothing at all for a FLAC stream of no frames, which no reader then
// opens; a FLAC stream needs only its signature and its STREAMINFO block (and its tags), which say
// that there are no samples.
namespace wavfx {

// The bytes of a FLAC stream of no frames in `info`'s channels, rate and width, with a
// VORBIS_COMMENT block of `tags` where there are any.
std::string emptyFlacStream(const SF_INFO& info, const std::vector<Tag>& tags = {});

} // namespace wavfx
