#pragma once

#include "wav/metadata.h"

#include <cstddef>
#include <string>
#include <vector>

// A FLAC stream's tags, its VORBIS_COMMENT block: NAME=value fields, any name, each as
// often as it is given.
namespace wav {

// The fields of a Vorbis comment structure (vendor, count, then the fields), as FLAC's
// block and Ogg's comment packets hold it; as many as it holds whole.
std::vector<Tag> vorbisComments(const std::string& structure);

// The tags of the FLAC file open on `fd` (after an ID3v2 tag, where one comes first);
// none where it has no such block. The descriptor is not moved.
std::vector<Tag> readFlacComments(int fd);

// What a tag takes of a VORBIS_COMMENT block, and the room the block has for tags: its
// size is counted in 24 bits.
std::size_t flacCommentBytes(const Tag& tag);
std::size_t flacCommentRoom();

// A VORBIS_COMMENT metadata block, its header included, of libFLAC's vendor string and
// `tags`; `last` marks it the stream's last metadata block.
std::string flacCommentBlock(const std::vector<Tag>& tags, bool last);

} // namespace wav
