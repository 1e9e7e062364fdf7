#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Every container wavfx reads or writes, one row each: the one place that answers what
// a container is, what it is called, how its frames are read, whether its own count can
// be believed, what it keeps of a sound's metadata and how a result is written in it.
namespace wavfx {

// What a container keeps of a sound's metadata: tags in its own chunks (INFO), any
// comment (FLAC and Ogg's comment blocks), or libsndfile's fixed set of strings; Broadcast
// WAV data, cue points (or AIFF markers) and an ID3 chunk.
struct MetadataRoom {
    enum class Tags { None, Info, Any, LibraryStrings } tags = Tags::None;
    // For LibraryStrings: the SF_STR_* ids the container holds.
    std::vector<int> strings;
    bool broadcast = false;
    bool cues = false;
    bool id3 = false; // an ID3 chunk (WAV, AIFF)
};

// The extensions that name a container for a result, and the encoding they ask for
// (.opus: Opus; 0: none).
struct ContainerNames {
    std::vector<const char*> extensions; // without the dot, the usual one first
    int encoding = 0;
};

struct Container {
    int code;             // SF_FORMAT_WAV ...
    const char* constant; // libsndfile's constant without its prefix: "WAV"
    // The names a result is written under; none for a container only read.
    std::vector<ContainerNames> names;
    // Frames of a fixed size in one stretch, whose count libsndfile takes from the file's
    // sizes: read in place exactly, and a result's bytes known from its frames before it
    // is written. Otherwise the frames are decoded through, and a result's size is known
    // once it is written.
    bool inPlace = false;
    // Where the file states a count of its frames of its own (FLAC's STREAMINFO, Ogg's
    // last granule), the most frames `bytes` bytes of it can hold: a claim beyond that is
    // not believed. None where the count comes from sizes.
    struct ClaimBound {
        std::uint64_t frames, bytes;
    };
    std::optional<ClaimBound> claimBound;
    MetadataRoom metadata;
    // Integer results are encoded by wavfx's own FLAC encoder, not libsndfile.
    bool ownEncoder = false;
};

// Every row, those written first, in the order --help lists their extensions.
const std::vector<Container>& containers();

// The row of a libsndfile format's container; an empty row (no name, nothing kept, decoded
// through) for one not listed.
const Container& containerOf(int format);

} // namespace wavfx
