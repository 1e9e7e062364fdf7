#pragma once

#include "metadata/id3_tag.h"
#include "metadata/tag_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a sound file says of its sound besides the samples: its tags, its Broadcast WAV
// data, its cue points and an ID3 tag of its own. Each container holds some of it (see the
// writers).
namespace wavfx {

// A tag as Vorbis comments name it (TITLE, ARTIST, REPLAYGAIN_TRACK_GAIN); a WAV INFO
// entry that has no such name keeps its own (IENG, ISBJ). Values are the file's bytes.
struct Tag {
    std::string name;
    std::string value;
    bool operator==(const Tag& other) const { return name == other.name && value == other.value; }
};

// A point in the sound, at a frame, with the label a WAV file's adtl list gives it.
struct CuePoint {
    std::uint32_t id = 0;
    std::uint64_t frame = 0;
    std::string label;
    bool operator==(const CuePoint& other) const {
        return id == other.id && frame == other.frame && label == other.label;
    }
};

// A Broadcast WAV file's bext chunk: 602 bytes of fixed fields, then its coding history,
// lines of text each ending in CR LF.
class BroadcastInfo {
  public:
    static constexpr std::size_t kFixedBytes = 602;
    // None where the chunk is too short to hold its fixed fields.
    static std::optional<BroadcastInfo> fromChunk(const std::string& body);
    const std::string& chunk() const { return body_; }

    std::string description() const { return text(0, 256); }
    std::string originator() const { return text(256, 32); }
    std::string originatorReference() const { return text(288, 32); }
    std::string originationDate() const { return text(320, 10); }
    std::string originationTime() const { return text(330, 8); }
    // Samples since midnight of the sound's first sample, and the same moment counted at
    // another rate (a resampled sound's).
    std::uint64_t timeReference() const;
    void setTimeReference(std::uint64_t samples);
    unsigned version() const;
    std::string codingHistory() const { return text(kFixedBytes, body_.size() - kFixedBytes); }

    // Adds a line to the coding history; its CR LF is added.
    void addHistory(const std::string& line);
    // Clears the loudness fields of a version 2 chunk, which no longer describe a sound
    // whose level changed.
    void forgetLoudness();

  private:
    explicit BroadcastInfo(std::string body) : body_(std::move(body)) {}
    // A field's text, up to its first NUL.
    std::string text(std::size_t at, std::size_t size) const;
    std::string body_;
};

struct Metadata {
    std::vector<Tag> tags;
    std::optional<BroadcastInfo> broadcast;
    std::vector<CuePoint> cues;
    std::optional<Id3Tag> id3; // a WAV or AIFF file's ID3 chunk
    bool empty() const { return tags.empty() && !broadcast && cues.empty() && !id3; }
};

// The Vorbis comment name of a WAV INFO id, and back; the id itself, or an empty name,
// where there is none.
std::string tagNameOfInfoId(const std::string& id);
std::string infoIdOfTagName(const std::string& name);

// `tags` with `set` in place of the tags of their names (in any case), which come last.
std::vector<Tag> withTagsSet(const std::vector<Tag>& tags, const std::vector<Tag>& set);

} // namespace wavfx
