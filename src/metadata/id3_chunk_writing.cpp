#include "metadata/id3_chunk_writing.h"

#include "base/file_io.h"
#include "base/little_endian.h"
#include "metadata/riff_metadata.h"
#include "riff/aiff_writing.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace wavfx {

Failure copyWithId3Texts(int in, int out, const std::vector<Id3Text>& texts) {
    struct stat st {};
    unsigned char head[12];
    if (::fstat(in, &st) != 0 || !readFullyAt(in, head, sizeof head, 0))
        return systemError("cannot read its header");
    const auto fileSize = std::uint64_t(st.st_size);
    const bool aiff = std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 ||
                                                            std::memcmp(head + 8, "AIFC", 4) == 0);
    if (!aiff && (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0))
        return "it is neither a WAV (RIFF) nor an AIFF file";
    // The first ID3 chunk's tag (a later one is left out), and the other chunks: from, to.
    std::optional<Id3Tag> id3;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;
    for (std::uint64_t at = 12; at < fileSize;) {
        unsigned char chunk[8];
        if (!readFullyAt(in, chunk, sizeof chunk, off_t(at)))
            return "its chunks do not fill it: it is damaged or cut short";
        const std::uint64_t size = aiff ? big32(chunk + 4) : little32(chunk + 4);
        // The pad byte of a chunk of odd size may be missing at the file's end.
        const std::uint64_t end = std::min(at + 8 + size + (size & 1), fileSize);
        if (at + 8 + size > fileSize)
            return "its chunks run past its end: it is damaged or cut short";
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        if (id == "ID3 " || (!aiff && id == "id3 ")) {
            if (!id3) {
                std::string body(std::size_t(size), '\0');
                if (!readFullyAt(in, body.data(), body.size(), off_t(at + 8)))
                    return systemError("cannot read its ID3 chunk");
                id3 = Id3Tag::fromChunk(body);
                if (!id3)
                    return "its ID3 chunk holds no ID3v2 tag that can be read";
            }
        } else {
            kept.emplace_back(at, end);
        }
        at = end;
    }
    const std::optional<Id3Tag> tag = id3 ? id3->withUserTexts(texts) : Id3Tag::ofUserTexts(texts);
    if (!tag)
        return "the frames of its ID3 tag cannot be read (ID3v2.2, or unsynchronised)";
    if (!writeFully(out, head, sizeof head))
        return systemError("cannot write it");
    for (const auto& [from, to] : kept)
        if (Failure failed = copyBytes(in, from, to, out); !failed.empty())
            return failed;
    if (aiff)
        return appendAiffChunk(out, "ID3 ", tag->bytes());
    std::string chunk = "id3 ";
    appendLittle32(chunk, tag->bytes().size());
    chunk += tag->bytes() + std::string(tag->bytes().size() & 1, '\0');
    return appendRiffChunks(out, chunk);
}

} // namespace wavfx
