#include "metadata/flac_tag_writing.h"

#include "base/file_io.h"
#include "metadata/flac_comments.h"

#include <FLAC/format.h>

#include <optional>
#include <string>

#include <sys/stat.h>

namespace wavfx {

namespace {

constexpr int kStreamInfo = 0, kPadding = 1, kComments = 4;
constexpr std::size_t kLargestBody = 0xFFFFFF; // a block's size has 24 bits

struct Block {
    int type;
    std::string body;
};

std::string blockBytes(const Block& block, bool last) {
    const std::size_t size = block.body.size();
    std::string bytes{char((last ? 0x80 : 0) | block.type), char(size >> 16), char(size >> 8),
                      char(size)};
    return bytes + block.body;
}

} // namespace

Failure copyFlacWithTags(int in, int out, const std::vector<Tag>& set) {
    struct stat st {};
    if (::fstat(in, &st) != 0)
        return systemError("cannot read its size");
    const auto fileSize = std::uint64_t(st.st_size);
    const std::optional<std::uint64_t> start = flacStreamStart(in);
    if (!start)
        return "it holds no FLAC stream";
    std::vector<Block> blocks;
    std::uint64_t at = *start + 4;
    for (bool last = false; !last;) {
        unsigned char head[4];
        if (!readFullyAt(in, head, sizeof head, off_t(at)))
            return "its metadata blocks run past its end";
        last = head[0] & 0x80;
        const std::size_t size = std::size_t(head[1]) << 16 | std::size_t(head[2]) << 8 | head[3];
        Block block{head[0] & 0x7F, std::string(size, '\0')};
        if (!readFullyAt(in, block.body.data(), size, off_t(at + 4)))
            return "its metadata blocks run past its end";
        at += 4 + size;
        blocks.push_back(std::move(block));
    }
    if (blocks.front().type != kStreamInfo)
        return "its first metadata block is not STREAMINFO";
    std::size_t comments = 0;
    for (std::size_t i = 0; i < blocks.size() && comments == 0; ++i)
        if (blocks[i].type == kComments)
            comments = i;
    std::ptrdiff_t grown = 0;
    if (comments == 0) {
        blocks.insert(blocks.begin() + 1,
                      Block{kComments, vorbisCommentStructure(FLAC__VENDOR_STRING, {})});
        comments = 1;
        grown += std::ptrdiff_t(4 + blocks[1].body.size());
    }
    std::string& body = blocks[comments].body;
    const std::string written =
        vorbisCommentStructure(vorbisVendor(body), withTagsSet(vorbisComments(body), set));
    if (written.size() > kLargestBody)
        return "its tags would pass the 16 MiB a FLAC block holds";
    grown += std::ptrdiff_t(written.size()) - std::ptrdiff_t(body.size());
    body = written;
    for (Block& padding : blocks)
        if (padding.type == kPadding) {
            const std::ptrdiff_t left = std::ptrdiff_t(padding.body.size()) - grown;
            if (left >= 0 && std::size_t(left) <= kLargestBody)
                padding.body.assign(std::size_t(left), '\0');
            break;
        }
    std::string head(*start + 4, '\0');
    if (!readFullyAt(in, head.data(), head.size(), 0))
        return systemError("cannot read it");
    for (std::size_t i = 0; i < blocks.size(); ++i)
        head += blockBytes(blocks[i], i + 1 == blocks.size());
    if (!writeFully(out, head.data(), head.size()))
        return systemError("cannot write it");
    return copyBytes(in, at, fileSize, out);
}

} // namespace wavfx
