#pragma once

#include "metadata/metadata.h"

#include <sndfile.h>

// Reading a sound file's metadata whatever its container, and writing it into one that
// libsndfile writes.
namespace wavfx {

// The metadata of the file open on `fd` and, through libsndfile, as `file`, whose
// format is `format`.
Metadata readMetadata(int fd, SNDFILE* file, int format);

// Gives libsndfile, before the first sample is written, the part of `metadata` that
// `format`'s container keeps through it (see containers.h). False where it refused.
bool writeLibraryMetadata(SNDFILE* file, int format, const Metadata& metadata);

} // namespace wavfx
