#pragma once

#include "metadata/metadata.h"

#include <vector>

namespace wavfx {

// Of the AIFF file open on `fd`, without moving the descriptor: its text chunks (NAME,
// AUTH, "(c) ", ANNO) as tags (TITLE, ARTIST, COPYRIGHT, COMMENT), in the file's order,
// and its ID3 chunk. The standard says ASCII; Macs wrote Mac OS Roman, and taggers write
// UTF-8: text that is valid UTF-8 is taken as such, any other as Mac OS Roman.
// (libsndfile gives every byte past ASCII as '.', and no ID3 chunk.)
Metadata readAiffMetadata(int fd);
// Whether a tag of this name is one of those text chunks'.
bool heldInAiffText(const std::string& name);

} // namespace wavfx
