#pragma once

#include <optional>
#include <string>
#include <vector>

// An ID3v2 tag as WAV ("id3 ") and AIFF ("ID3 ") files carry it in a chunk of its own,
// written by taggers (mutagen, taglib, ffmpeg): titles, artists, pictures. It is bytes
// that move with the sound, as bext does; its text frames are read to be shown.
namespace wavfx {

// A text frame: its id ("TIT2"; "TXXX:DESCRIPTION" for a user's own) and its text in
// UTF-8 (several values of ID3v2.4 joined by " / ").
struct Id3Text {
    std::string frame;
    std::string text;
};

class Id3Tag {
  public:
    // None where the bytes do not start with an ID3v2 header whose size they hold.
    static std::optional<Id3Tag> fromChunk(const std::string& body);
    const std::string& bytes() const { return bytes_; }

    // The text frames, in the tag's order; none where its frames cannot be read
    // (ID3v2.2's, or a tag unsynchronised as a whole).
    std::vector<Id3Text> texts() const;
    // The same tag without its frames of the sound's level or loudness (TXXX ReplayGain
    // and R128 values, RVA2 and RVAD adjustments), which an effect that changes the level
    // makes false. Its padding goes with them. The tag as it is where it has none, or its
    // frames cannot be read.
    Id3Tag withoutLevel() const;
    // A tag of ID3v2.4 that holds `texts` alone, each a user's text frame
    // ("TXXX:REPLAYGAIN_TRACK_GAIN"), in UTF-8.
    static Id3Tag ofUserTexts(const std::vector<Id3Text>& texts);
    // The same tag with `texts` in place of its user's text frames of those descriptions
    // (in any case), which come last; its padding goes. None where its frames cannot be
    // read.
    std::optional<Id3Tag> withUserTexts(const std::vector<Id3Text>& texts) const;

  private:
    explicit Id3Tag(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string bytes_;
};

} // namespace wavfx
