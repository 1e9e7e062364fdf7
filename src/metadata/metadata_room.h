#pragma once

#include "formats/containers.h"
#include "metadata/metadata.h"

#include <string>

// What each container keeps of a sound's metadata, and how: WAV in its own chunks (see
// riff_metadata.h), FLAC in its comment block (see flac_comments.h), the others through
// libsndfile's fixed set of strings, and cue points in AIFF markers.
namespace wavfx {

// Whether libsndfile's strings carry `tags` as they are: each a name it has, once.
bool libraryStringsCarry(const std::vector<Tag>& tags);

// The SF_STR_* id of a tag's name, 0 where libsndfile has none; and the name of one.
int libraryStringOf(const std::string& tagName);
std::string tagNameOfLibraryString(int id);

// The part of `metadata` that `format`'s container keeps: tags it holds (a library string
// once), its Broadcast WAV data, cue points and ID3 tag where it holds them.
Metadata keptIn(int format, const Metadata& metadata);

// What keptIn leaves out, said for a warning ("the tags REPLAYGAIN_TRACK_GAIN and IENG
// and 2 cue points"); empty when nothing is.
std::string leftOutIn(int format, const Metadata& metadata);

} // namespace wavfx
