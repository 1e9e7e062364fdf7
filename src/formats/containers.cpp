#include "formats/containers.h"

#include <sndfile.h>

namespace wavfx {

namespace {

// A FLAC frame of a constant subframe takes 10 bytes and up to 65535 frames; an Ogg
// packet, a byte at the least, up to 8192 (Vorbis's longest block).
constexpr Container::ClaimBound kFlacFrames{65535, 10};
constexpr Container::ClaimBound kOggPackets{8192, 1};

// A container whose files are read and never written: its frames decoded through, its
// count from sizes, none of its metadata kept.
Container readOnly(int code, const char* constant) { return {code, constant, {}, false, {}, {}}; }

const MetadataRoom kRiffRoom{MetadataRoom::Tags::Info, {}, true, true, true};

} // namespace

const std::vector<Container>& containers() {
    using Tags = MetadataRoom::Tags;
    static const std::vector<Container> rows{
        {SF_FORMAT_WAV, "WAV", {{{"wav", "wave"}}}, true, {}, kRiffRoom},
        {SF_FORMAT_RF64, "RF64", {{{"rf64"}}}, true, {}, kRiffRoom},
        {SF_FORMAT_W64, "W64", {{{"w64"}}}, true, {}, {}},
        {SF_FORMAT_FLAC,
         "FLAC",
         {{{"flac"}}},
         false,
         kFlacFrames,
         {Tags::Any, {}, false, false},
         true},
        {SF_FORMAT_AIFF,
         "AIFF",
         {{{"aiff", "aif", "aifc"}}},
         true,
         {},
         {Tags::LibraryStrings,
          {SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST, SF_STR_COMMENT},
          false,
          true,
          true}},
        {SF_FORMAT_CAF,
         "CAF",
         {{{"caf"}}},
         true,
         {},
         {Tags::LibraryStrings,
          {SF_STR_TITLE, SF_STR_COPYRIGHT, SF_STR_SOFTWARE, SF_STR_ARTIST, SF_STR_COMMENT,
           SF_STR_DATE, SF_STR_ALBUM, SF_STR_LICENSE, SF_STR_TRACKNUMBER, SF_STR_GENRE},
          false,
          false}},
        {SF_FORMAT_AU, "AU", {{{"au", "snd"}}}, true, {}, {}},
        // Every comment: those libsndfile's strings cannot carry are written into the
        // stream's comment packet after it (see ogg_comment_writing.h).
        {SF_FORMAT_OGG,
         "OGG",
         {{{"ogg", "oga"}}, {{"opus"}, SF_FORMAT_OPUS}},
         false,
         kOggPackets,
         {Tags::Any, {}, false, false, false}},
        {SF_FORMAT_MPEG,
         "MPEG",
         {{{"mp3"}}},
         false,
         {},
         {Tags::LibraryStrings,
          {SF_STR_TITLE, SF_STR_ARTIST, SF_STR_COMMENT, SF_STR_DATE, SF_STR_ALBUM,
           SF_STR_TRACKNUMBER, SF_STR_GENRE},
          false,
          false}},
        // Written when a WAV result keeps its input's channel mask.
        {SF_FORMAT_WAVEX, "WAVEX", {}, true, {}, kRiffRoom},
        // Read only.
        readOnly(SF_FORMAT_RAW, "RAW"),
        readOnly(SF_FORMAT_PAF, "PAF"),
        readOnly(SF_FORMAT_SVX, "SVX"),
        readOnly(SF_FORMAT_NIST, "NIST"),
        readOnly(SF_FORMAT_VOC, "VOC"),
        readOnly(SF_FORMAT_IRCAM, "IRCAM"),
        readOnly(SF_FORMAT_MAT4, "MAT4"),
        readOnly(SF_FORMAT_MAT5, "MAT5"),
        readOnly(SF_FORMAT_PVF, "PVF"),
        readOnly(SF_FORMAT_XI, "XI"),
        readOnly(SF_FORMAT_HTK, "HTK"),
        readOnly(SF_FORMAT_SDS, "SDS"),
        readOnly(SF_FORMAT_AVR, "AVR"),
        readOnly(SF_FORMAT_SD2, "SD2"),
        readOnly(SF_FORMAT_WVE, "WVE"),
        readOnly(SF_FORMAT_MPC2K, "MPC2K"),
    };
    return rows;
}

const Container& containerOf(int format) {
    for (const Container& row : containers())
        if (row.code == (format & SF_FORMAT_TYPEMASK))
            return row;
    static const Container unknown = readOnly(0, nullptr);
    return unknown;
}

} // namespace wavfx
