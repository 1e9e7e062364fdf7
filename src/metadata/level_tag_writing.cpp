#include "metadata/level_tag_writing.h"

#include "base/file_beside.h"
#include "base/file_descriptor.h"
#include "base/file_io.h"
#include "metadata/flac_tag_writing.h"
#include "metadata/id3_chunk_writing.h"
#include "metadata/ogg_comment_writing.h"
#include "metadata/ogg_comments.h"

#include <sndfile.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

LevelTags levelTagsOf(int format) {
    const int container = format & SF_FORMAT_TYPEMASK, encoding = format & SF_FORMAT_SUBMASK;
    switch (container) {
    case SF_FORMAT_FLAC:
        return LevelTags::VorbisComments;
    case SF_FORMAT_OGG:
        return encoding == SF_FORMAT_VORBIS ? LevelTags::VorbisComments
               : encoding == SF_FORMAT_OPUS ? LevelTags::Opus
                                            : LevelTags::None;
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
        return LevelTags::Id3Chunk;
    default:
        return LevelTags::None;
    }
}

Failure writeTagsInPlace(const std::string& path, int format, const std::vector<Tag>& tags) {
    const FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0)
        return systemError("cannot open it");
    if (!S_ISREG(st.st_mode))
        return "it is not a regular file, which can be replaced";
    FileBeside beside(path, &st);
    if (!beside.error().empty())
        return beside.error();
    const int out = beside.descriptor().get();
    Failure failed;
    switch (levelTagsOf(format)) {
    case LevelTags::VorbisComments:
    case LevelTags::Opus:
        failed =
            (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC
                ? copyFlacWithTags(in.get(), out, tags)
                : copyOggWithComments(in.get(), out, withTagsSet(readOggComments(in.get()), tags));
        break;
    case LevelTags::Id3Chunk: {
        std::vector<Id3Text> texts;
        for (const Tag& tag : tags)
            texts.push_back({"TXXX:" + tag.name, tag.value});
        failed = copyWithId3Texts(in.get(), out, texts);
        break;
    }
    case LevelTags::None:
        failed = "its container has no convention for loudness tags";
        break;
    }
    if (!failed.empty())
        return failed;
    // The file keeps its times: the sound it holds is the same.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fsync(out) != 0)
        return systemError("cannot flush it");
    if (::futimens(out, times) != 0)
        return systemError("cannot keep its times");
    if (beside.descriptor().close() != 0)
        return systemError("cannot close it");
    if (!beside.moveInPlace(false))
        return systemError("cannot replace it");
    return {};
}

} // namespace wavfx
