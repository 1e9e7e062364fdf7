#pragma once

#include "base/failures.h"
#include "metadata/metadata.h"

#include <string>
#include <vector>

namespace wavfx {

// How a container carries loudness tags, as the ReplayGain 2.0 tools write them.
enum class LevelTags {
    None,           // no convention
    VorbisComments, // FLAC and Ogg Vorbis: REPLAYGAIN_*
    Opus,           // Ogg Opus: R128_* against -23 LUFS, the header's gain left alone
    Id3Chunk,       // WAV and AIFF: REPLAYGAIN_* as TXXX frames of their ID3 chunk
};

// The convention of a file of libsndfile's `format`.
LevelTags levelTagsOf(int format);

// Sets `tags` (each in place of those of its name) in the file at `path`, of `format`,
// touching nothing else of it. The file is written anew beside it and renamed over it
// once whole and flushed, its owner, mode and times kept, so that an end at any moment
// leaves the old file whole. The reason where it could not be done.
Failure writeTagsInPlace(const std::string& path, int format, const std::vector<Tag>& tags);

} // namespace wavfx
