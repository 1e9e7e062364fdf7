#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>

// What a file's header claims it holds, and what its data really holds, from what
// libsndfile noted while it opened the file, and from the header's own words where
// libsndfile notes nothing.
namespace wavfx {

struct Claims {
    // The frames the header claims, where the file holds fewer: a file cut short.
    std::optional<std::uint64_t> claimed;
    // The frames the data holds, where libsndfile would deliver more: it rounds a last
    // block of packed samples up to a whole one, decoding the bytes after the data (other
    // chunks) as sound, and decodes past the count a WAV's fact chunk states.
    std::optional<std::uint64_t> held;
    // Whether the bytes past `held` are padding the format allows (AIFF's SSND past the
    // frames COMM counts, as its block alignment may leave), not sound cut off.
    bool padded = false;
    // The bytes after a WAV data chunk whose size says it is empty (a stream that never
    // came back to state its length): not read, as nothing says what they are.
    std::uint64_t unreadBytes = 0;
};

// Whether the file holds MPEG audio inside a WAV file: libsndfile's count of its frames is
// its own estimate from the data's size, which no header states (a fact chunk counts the
// encoder's samples, not the decoder's), so it claims nothing.
bool mpegInRiff(int format);

// The claims of a file of plain samples (PCM, float) or of packed ones (µ-law, A-law,
// IMA and MS ADPCM, GSM 6.10). A length the header leaves open (a stream's all-ones
// size, or SoX's placeholder for a pipe) claims nothing. `fd` is the open file, read for
// a NIST header's own count.
Claims claimsOf(SNDFILE* file, const SF_INFO& info, int fd);

// Whether the file was cut short without a count of what is missing: an Ogg stream that
// does not end with a whole last page (from the stream's own pages), a VOC file cut
// within a block (as libsndfile noted by what has been read so far).
bool cutWithoutACount(SNDFILE* file, const SF_INFO& info, int fd);

} // namespace wavfx
