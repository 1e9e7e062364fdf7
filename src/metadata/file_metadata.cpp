#include "metadata/file_metadata.h"

#include "metadata/aiff_metadata.h"
#include "metadata/flac_comments.h"
#include "metadata/metadata_room.h"
#include "metadata/ogg_comments.h"
#include "metadata/riff_metadata.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace wavfx {

namespace {

// libsndfile's table of cue points, as long as it needs: a count, then the points.
struct CueTable {
    explicit CueTable(std::uint32_t count)
        : bytes(offsetof(SF_CUES, cue_points) + std::size_t(count) * sizeof(SF_CUE_POINT)) {}
    std::vector<unsigned char> bytes;
    std::uint32_t count() const {
        std::uint32_t n = 0;
        std::memcpy(&n, bytes.data(), sizeof n);
        return n;
    }
    SF_CUE_POINT* points() {
        return reinterpret_cast<SF_CUE_POINT*>(bytes.data() + offsetof(SF_CUES, cue_points));
    }
};

std::vector<CuePoint> libraryCues(SNDFILE* file) {
    std::uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) == 0 || count == 0)
        return {};
    CueTable table(count);
    if (sf_command(file, SFC_GET_CUE, table.bytes.data(), int(table.bytes.size())) == 0)
        return {};
    std::vector<CuePoint> cues;
    const SF_CUE_POINT* point = table.points();
    for (std::uint32_t i = 0; i < std::min(count, table.count()); ++i, ++point)
        cues.push_back({std::uint32_t(point->indx), point->sample_offset,
                        std::string(point->name, strnlen(point->name, sizeof point->name))});
    return cues;
}

} // namespace

Metadata readMetadata(int fd, SNDFILE* file, int format) {
    const MetadataRoom room = containerOf(format).metadata;
    if (room.tags == MetadataRoom::Tags::Info)
        return readRiffMetadata(fd);
    Metadata metadata;
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) {
        metadata.tags = readOggComments(fd);
        return metadata;
    }
    if (room.tags == MetadataRoom::Tags::Any) {
        metadata.tags = readFlacComments(fd);
        return metadata;
    }
    // AIFF's own text chunks, read whole; libsndfile's strings for the rest.
    const bool aiff = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    if (aiff)
        metadata = readAiffMetadata(fd);
    for (int id = SF_STR_FIRST; id <= SF_STR_LAST; ++id) {
        const std::string name = tagNameOfLibraryString(id);
        if (const char* value = sf_get_string(file, id);
            value && !name.empty() && !(aiff && heldInAiffText(name)))
            metadata.tags.push_back({name, value});
    }
    if (room.cues)
        metadata.cues = libraryCues(file);
    return metadata;
}

bool writeLibraryMetadata(SNDFILE* file, int format, const Metadata& metadata) {
    const Metadata kept = keptIn(format, metadata);
    // An Ogg stream's comments go through libsndfile where its strings carry them.
    const bool ogg = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG;
    if (containerOf(format).metadata.tags != MetadataRoom::Tags::LibraryStrings &&
        !(ogg && libraryStringsCarry(kept.tags)))
        return true;
    for (const Tag& tag : kept.tags)
        if (sf_set_string(file, libraryStringOf(tag.name), tag.value.c_str()) != 0)
            return false;
    if (kept.cues.empty())
        return true;
    CueTable table(std::uint32_t(kept.cues.size()));
    const auto count = std::uint32_t(kept.cues.size());
    std::memcpy(table.bytes.data(), &count, sizeof count);
    SF_CUE_POINT* point = table.points();
    for (const CuePoint& cue : kept.cues) {
        point->indx = std::int32_t(cue.id);
        point->position = std::uint32_t(cue.frame);
        point->sample_offset = std::uint32_t(cue.frame);
        std::strncpy(point->name, cue.label.c_str(), sizeof point->name - 1);
        ++point;
    }
    return sf_command(file, SFC_SET_CUE, table.bytes.data(), int(table.bytes.size())) != 0;
}

} // namespace wavfx
