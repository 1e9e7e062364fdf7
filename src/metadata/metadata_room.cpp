#include "metadata/metadata_room.h"

#include "metadata/flac_comments.h"
#include "metadata/riff_metadata.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace wavfx {

namespace {

// libsndfile's strings by the names of their tags; a string's first name is the one it is
// read as (libsndfile names the software SOFTWARE in FLAC and Ogg comments).
constexpr std::array<std::pair<int, const char*>, 11> kLibraryStrings{{
    {SF_STR_TITLE, "TITLE"},
    {SF_STR_COPYRIGHT, "COPYRIGHT"},
    {SF_STR_SOFTWARE, "ENCODER"},
    {SF_STR_SOFTWARE, "SOFTWARE"},
    {SF_STR_ARTIST, "ARTIST"},
    {SF_STR_COMMENT, "COMMENT"},
    {SF_STR_DATE, "DATE"},
    {SF_STR_ALBUM, "ALBUM"},
    {SF_STR_LICENSE, "LICENSE"},
    {SF_STR_TRACKNUMBER, "TRACKNUMBER"},
    {SF_STR_GENRE, "GENRE"},
}};

// What a Vorbis comment may be named: printable ASCII but '='.
bool commentName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return c >= 0x20 && c <= 0x7D && c != '='; });
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

} // namespace

bool libraryStringsCarry(const std::vector<Tag>& tags) {
    std::vector<int> taken;
    for (const Tag& tag : tags) {
        const int id = libraryStringOf(tag.name);
        if (id == 0 || std::count(taken.begin(), taken.end(), id) > 0)
            return false;
        taken.push_back(id);
    }
    return true;
}

int libraryStringOf(const std::string& tagName) {
    const std::string name = comparedTagName(tagName);
    for (const auto& [id, known] : kLibraryStrings)
        if (name == known)
            return id;
    return 0;
}

std::string tagNameOfLibraryString(int id) {
    for (const auto& [known, name] : kLibraryStrings)
        if (id == known)
            return name;
    return {};
}

Metadata keptIn(int format, const Metadata& metadata) {
    const MetadataRoom room = containerOf(format).metadata;
    Metadata kept;
    std::vector<int> stringsTaken;
    std::size_t commentBytes = 0;
    for (const Tag& tag : metadata.tags) {
        bool keep = false;
        switch (room.tags) {
        case MetadataRoom::Tags::None:
            break;
        case MetadataRoom::Tags::Info:
            keep = keptInRiff(tag);
            break;
        case MetadataRoom::Tags::Any:
            keep =
                commentName(tag.name) && commentBytes + flacCommentBytes(tag) <= flacCommentRoom();
            if (keep)
                commentBytes += flacCommentBytes(tag);
            break;
        case MetadataRoom::Tags::LibraryStrings: {
            const int id = libraryStringOf(tag.name);
            keep = std::count(room.strings.begin(), room.strings.end(), id) > 0 &&
                   std::count(stringsTaken.begin(), stringsTaken.end(), id) == 0;
            if (keep)
                stringsTaken.push_back(id);
            break;
        }
        }
        if (keep)
            kept.tags.push_back(tag);
    }
    if (room.broadcast)
        kept.broadcast = metadata.broadcast;
    if (room.id3)
        kept.id3 = metadata.id3;
    // Both containers count frames in 32 bits.
    if (room.cues)
        std::copy_if(metadata.cues.begin(), metadata.cues.end(), std::back_inserter(kept.cues),
                     [](const CuePoint& point) { return point.frame <= 0xFFFFFFFFu; });
    return kept;
}

std::string leftOutIn(int format, const Metadata& metadata) {
    const Metadata kept = keptIn(format, metadata);
    std::vector<std::string> tags, parts;
    for (std::size_t i = 0, k = 0; i < metadata.tags.size(); ++i) {
        if (k < kept.tags.size() && kept.tags[k] == metadata.tags[i])
            ++k;
        else if (std::find(tags.begin(), tags.end(), metadata.tags[i].name) == tags.end())
            tags.push_back(metadata.tags[i].name);
    }
    if (!tags.empty())
        parts.push_back((tags.size() == 1 ? "the tag " : "the tags ") + listed(tags));
    if (metadata.broadcast && !kept.broadcast)
        parts.push_back("the Broadcast WAV data");
    if (const std::size_t cues = metadata.cues.size() - kept.cues.size(); cues > 0)
        parts.push_back(std::to_string(cues) + (cues == 1 ? " cue point" : " cue points"));
    if (metadata.id3 && !kept.id3)
        parts.push_back("the ID3 tag");
    return listed(parts);
}

} // namespace wavfx
