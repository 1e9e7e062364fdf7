#pragma once

#include "metadata/metadata.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A FLAC stream's tags, its VORBIS_COMMENT block: NAME=value fields, any name, each as
// often as it is given.
namespace wavfx {

// The fields of a Vorbis comment structure (vendor, count, then the fields), as FLAC's
// block and Ogg's comment packets hold it; as many as it holds whole. Its vendor string,
// empty where it holds none whole.
std::vector<Tag> vorbisComments(const std::string& structure);
std::string vorbisVendor(const std::string& structure);
// The structure of `vendor` and `tags`, each field NAME=value.
std::string vorbisCommentStructure(const std::string& vendor, const std::vector<Tag>& tags);

// Where the FLAC stream of the file open on `fd` starts (its "fLaC"), past an ID3v2 tag
// where one comes first; none where the file holds no FLAC stream there. The
// descriptor is not moved.
std::optional<std::uint64_t> flacStreamStart(int fd);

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

} // namespace wavfx
