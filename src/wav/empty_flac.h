#pragma once

#include <sndfile.h>

#include <string>

// libsndfile writes nothing at all for a FLAC stream of no frames, which no reader then
// opens; a FLAC stream needs only its signature and its STREAMINFO block, which say that
// there are no samples.
namespace wav {

// The bytes of a FLAC stream of no frames in `info`'s channels, rate and width.
std::string emptyFlacStream(const SF_INFO& info);

} // namespace wav
