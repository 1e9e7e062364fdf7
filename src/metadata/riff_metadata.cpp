#include "metadata/riff_metadata.h"

#include "base/file_io.h"
#include "base/little_endian.h"
#include "riff/riff_chunks.h"

#include <cstring>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

// Metadata chunks are text and small tables: a larger one is not metadata.
constexpr std::uint32_t kLargestRead = 16u << 20;
constexpr std::uint32_t kCueBytes = 24;
constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFull;

// A chunk: its id, its size and its body, padded to an even size.
void appendChunk(std::string& out, const char* id, const std::string& body) {
    out.append(id, 4);
    appendLittle32(out, std::uint32_t(body.size()));
    out += body;
    if (body.size() & 1)
        out += '\0';
}

// The text of an INFO entry or a label: up to its first NUL.
std::string textOf(const unsigned char* p, std::size_t size) {
    const auto* end = static_cast<const unsigned char*>(std::memchr(p, 0, size));
    return std::string(reinterpret_cast<const char*>(p), end ? std::size_t(end - p) : size);
}

// The subchunks of a LIST chunk's body past its list type, each handed to `each`.
template <class Each> void forEachSubchunk(const std::string& list, Each each) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.data());
    for (std::size_t at = 4; at + 8 <= list.size();) {
        const std::uint32_t size = little32(bytes + at + 4);
        if (size > list.size() - at - 8)
            break;
        each(list.substr(at, 4), bytes + at + 8, std::size_t(size));
        at += 8 + std::size_t(size) + (size & 1);
    }
}

} // namespace

Metadata readRiffMetadata(int fd) {
    Metadata metadata;
    std::map<std::uint32_t, std::string> labels;
    forEachRiffChunk(fd, [&](const std::string& id, std::uint64_t body, std::uint64_t size) {
        // Some recorders (Zoom's) write the list chunk's id in lower case.
        const bool list = id == "LIST" || id == "list";
        const bool id3 = id == "id3 " || id == "ID3 ";
        if (!list && !id3 && id != "bext" && id != "cue ")
            return true;
        std::string bytes;
        if (size <= kLargestRead) {
            bytes.resize(std::size_t(size));
            if (!readFullyAt(fd, bytes.data(), bytes.size(), off_t(body)))
                return false;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        if (id3) {
            if (!metadata.id3)
                metadata.id3 = Id3Tag::fromChunk(bytes);
        } else if (id == "bext") {
            if (!metadata.broadcast)
                metadata.broadcast = BroadcastInfo::fromChunk(bytes);
        } else if (id == "cue " && bytes.size() >= 4) {
            const std::uint32_t count =
                std::min<std::uint32_t>(little32(b), std::uint32_t((bytes.size() - 4) / kCueBytes));
            for (std::uint32_t i = 0; i < count; ++i) {
                const unsigned char* point = b + 4 + i * kCueBytes;
                metadata.cues.push_back({little32(point), little32(point + 20), {}});
            }
        } else if (list && bytes.size() >= 4) {
            const std::string type = bytes.substr(0, 4);
            forEachSubchunk(bytes,
                            [&](const std::string& sub, const unsigned char* p, std::size_t n) {
                                if (type == "INFO")
                                    metadata.tags.push_back({tagNameOfInfoId(sub), textOf(p, n)});
                                else if (type == "adtl" && sub == "labl" && n >= 4)
                                    labels.emplace(little32(p), textOf(p + 4, n - 4));
                            });
        }
        return true;
    });
    for (CuePoint& point : metadata.cues)
        if (const auto label = labels.find(point.id); label != labels.end())
            point.label = label->second;
    return metadata;
}

bool keptInRiff(const Tag& tag) { return !infoIdOfTagName(tag.name).empty(); }

std::string riffMetadataChunks(const Metadata& metadata) {
    std::string out;
    std::string info = "INFO";
    for (const Tag& tag : metadata.tags)
        if (keptInRiff(tag))
            appendChunk(info, infoIdOfTagName(tag.name).c_str(), tag.value + '\0');
    if (info.size() > 4)
        appendChunk(out, "LIST", info);
    if (metadata.broadcast)
        appendChunk(out, "bext", metadata.broadcast->chunk());
    if (!metadata.cues.empty()) {
        std::string cues;
        appendLittle32(cues, std::uint32_t(metadata.cues.size()));
        std::string labels = "adtl";
        for (const CuePoint& point : metadata.cues) {
            const auto frame = std::uint32_t(point.frame);
            appendLittle32(cues, point.id);
            appendLittle32(cues, frame);
            cues += "data";
            appendLittle32(cues, 0);
            appendLittle32(cues, 0);
            appendLittle32(cues, frame);
            if (!point.label.empty()) {
                std::string label;
                appendLittle32(label, point.id);
                appendChunk(labels, "labl", (label += point.label) + '\0');
            }
        }
        appendChunk(out, "cue ", cues);
        if (labels.size() > 4)
            appendChunk(out, "LIST", labels);
    }
    if (metadata.id3)
        appendChunk(out, "id3 ", metadata.id3->bytes());
    return out;
}

Failure appendRiffChunks(int fd, const std::string& chunks) {
    if (chunks.empty())
        return {};
    struct stat st {};
    unsigned char head[28];
    if (::fstat(fd, &st) != 0 || !readFullyAt(fd, head, sizeof head, 0))
        return systemError("cannot read its header");
    auto end = std::uint64_t(st.st_size);
    const std::string pad = end & 1 ? std::string(1, '\0') : std::string();
    const std::string bytes = pad + chunks;
    const std::uint64_t riffSize = end + bytes.size() - 8;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 && std::memcmp(head + 12, "ds64", 4) == 0;
    if (!rf64 && riffSize > kRiffLimit)
        return "its tags, Broadcast WAV data and cue points would pass a WAV file's 4 GiB";
    unsigned char size[8];
    putLittle(size, riffSize, 8);
    const std::size_t sizeBytes = rf64 ? 8 : 4;
    if (::pwrite(fd, bytes.data(), bytes.size(), off_t(end)) != ssize_t(bytes.size()) ||
        ::pwrite(fd, size, sizeBytes, rf64 ? 20 : 4) != ssize_t(sizeBytes))
        return systemError("cannot write its tags, Broadcast WAV data and cue points");
    return {};
}

} // namespace wavfx
