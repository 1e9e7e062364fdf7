#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>

// What a file cut short claims it held, from what libsndfile noted while it opened and
// read it, and from the header's own words where libsndfile notes nothing.
namespace wav {

// The frames the header of a file of plain samples claims, when the file holds fewer
// (libsndfile then counts those it holds, `info.frames`); none when it is whole. `fd`
// is the open file, read for a NIST header's own count.
std::optional<std::uint64_t> claimOfACutFile(SNDFILE* file, const SF_INFO& info, int fd);

// Whether libsndfile noted, by what has been read so far, that the file was cut short
// without a count of what is missing: an Ogg stream without its last page, a VOC file
// cut within a block.
bool cutWithoutACount(SNDFILE* file);

} // namespace wav
