#include "metadata/flac_comments.h"

#include "base/file_io.h"
#include "base/little_endian.h"

#include <FLAC/format.h>

#include <cstdint>
#include <cstring>

namespace wavfx {

namespace {

constexpr int kCommentBlock = 4;
// Comments are text: a block larger than this is not read.
constexpr std::uint32_t kLargestBlock = 16u << 20;

} // namespace

std::vector<Tag> vorbisComments(const std::string& block) {
    std::vector<Tag> tags;
    const auto* b = reinterpret_cast<const unsigned char*>(block.data());
    std::size_t at = 0;
    auto take = [&](std::uint32_t& value) {
        if (block.size() - at < 4)
            return false;
        value = little32(b + at);
        at += 4;
        return true;
    };
    std::uint32_t vendor = 0, count = 0;
    if (!take(vendor) || vendor > block.size() - at)
        return tags;
    at += vendor;
    if (!take(count))
        return tags;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        if (!take(size) || size > block.size() - at)
            break;
        const std::string field = block.substr(at, size);
        at += size;
        if (const std::size_t equals = field.find('='); equals != std::string::npos)
            tags.push_back({field.substr(0, equals), field.substr(equals + 1)});
    }
    return tags;
}

std::optional<std::uint64_t> flacStreamStart(int fd) {
    unsigned char head[10];
    std::uint64_t at = 0;
    if (!readFullyAt(fd, head, sizeof head, 0))
        return std::nullopt;
    // An ID3v2 tag: 10 bytes, then its size in four bytes of seven bits.
    if (std::memcmp(head, "ID3", 3) == 0)
        at = 10 + (std::uint64_t(head[6] & 0x7F) << 21 | std::uint64_t(head[7] & 0x7F) << 14 |
                   std::uint64_t(head[8] & 0x7F) << 7 | std::uint64_t(head[9] & 0x7F));
    if (!readFullyAt(fd, head, 4, off_t(at)) || std::memcmp(head, "fLaC", 4) != 0)
        return std::nullopt;
    return at;
}

std::vector<Tag> readFlacComments(int fd) {
    const std::optional<std::uint64_t> start = flacStreamStart(fd);
    if (!start)
        return {};
    std::uint64_t at = *start + 4;
    for (bool last = false; !last;) {
        unsigned char block[4];
        if (!readFullyAt(fd, block, sizeof block, off_t(at)))
            return {};
        last = block[0] & 0x80;
        const std::uint32_t size =
            std::uint32_t(block[1]) << 16 | std::uint32_t(block[2]) << 8 | std::uint32_t(block[3]);
        at += 4;
        if ((block[0] & 0x7F) == kCommentBlock && size <= kLargestBlock) {
            std::string body(size, '\0');
            return readFullyAt(fd, body.data(), body.size(), off_t(at)) ? vorbisComments(body)
                                                                        : std::vector<Tag>{};
        }
        at += size;
    }
    return {};
}

std::size_t flacCommentBytes(const Tag& tag) { return 4 + tag.name.size() + 1 + tag.value.size(); }

std::size_t flacCommentRoom() {
    // Less the vendor string, its length and the count of the tags.
    return 0xFFFFFF - (4 + std::strlen(FLAC__VENDOR_STRING) + 4);
}

std::string vorbisVendor(const std::string& structure) {
    if (structure.size() < 4)
        return {};
    const std::uint32_t size = little32(reinterpret_cast<const unsigned char*>(structure.data()));
    return size <= structure.size() - 4 ? structure.substr(4, size) : std::string();
}

std::string vorbisCommentStructure(const std::string& vendor, const std::vector<Tag>& tags) {
    std::string body;
    appendLittle32(body, vendor.size());
    body += vendor;
    appendLittle32(body, tags.size());
    for (const Tag& tag : tags) {
        appendLittle32(body, flacCommentBytes(tag) - 4);
        body += tag.name + '=' + tag.value;
    }
    return body;
}

std::string flacCommentBlock(const std::vector<Tag>& tags, bool last) {
    const std::string body = vorbisCommentStructure(FLAC__VENDOR_STRING, tags);
    std::string block;
    block += char((last ? 0x80 : 0) | kCommentBlock);
    block += char(body.size() >> 16), block += char(body.size() >> 8), block += char(body.size());
    return block + body;
}

} // namespace wavfx
