#pragma once

#include <string>

// The names of libsndfile's format codes, for reports a script reads.

// The name of a container or encoding constant without its SF_FORMAT_ prefix ("WAV",
// "PCM_24"); null for a code libsndfile does not define.
const char* constantName(int code);
// libsndfile's own description of a container (SFC_GET_FORMAT_MAJOR) or an encoding
// (SFC_GET_FORMAT_SUBTYPE), found among those it lists; empty when it lists none.
std::string libraryName(int countCommand, int command, int code);

namespace wavfx {

// How a message names a format's container: libsndfile's description ("FLAC (Free
// Lossless Audio Codec)"), "this container" where it has none.
std::string containerName(int format);

} // namespace wavfx
