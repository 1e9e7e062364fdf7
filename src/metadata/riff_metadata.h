#pragma once

#include "base/failures.h"
#include "metadata/metadata.h"

#include <cstdint>
#include <string>
#include <vector>

// The metadata of a WAV (or RF64) file in its own chunks: LIST/INFO for tags, bext,
// "cue " for cue points and LIST/adtl for their labels. libsndfile reads and writes
// only some of it (nine INFO tags, the cue points without labels), and changes what it
// writes (its own coding-history line and name in ISFT): the chunks are read and
// written here, after the samples.
namespace wavfx {

// What the chunks of the WAV file open on `fd` say, wherever they stand; nothing for a
// file that is not one. The descriptor is not moved.
Metadata readRiffMetadata(int fd);

// The chunks that hold `metadata` in a WAV file, to follow its data chunk; the tags that
// no INFO id names are left out (see keptInRiff).
std::string riffMetadataChunks(const Metadata& metadata);
// Whether a WAV file's INFO list can hold a tag.
bool keptInRiff(const Tag& tag);

// Appends `chunks` to the complete WAV file open on `fd`, after a pad byte where the file
// ends at an odd offset, and counts them in its RIFF (or RF64) size. Fails when the
// file cannot be read or written, or would pass a RIFF file's 4 GiB.
Failure appendRiffChunks(int fd, const std::string& chunks);

} // namespace wavfx
