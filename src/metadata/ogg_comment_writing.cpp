#include "metadata/ogg_comment_writing.h"

#include "base/file_io.h"
#include "base/little_endian.h"
#include "base/unnamed_file.h"
#include "metadata/flac_comments.h"
#include "ogg/ogg_pages.h"

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

constexpr std::size_t kLargestPacket = 16u << 20;

void setChecksum(std::string& page) {
    auto* bytes = reinterpret_cast<unsigned char*>(page.data());
    std::memset(bytes + 22, 0, 4);
    putLittle(bytes + 22, oggChecksum(bytes, page.size()), 4);
}

// Pages of `packets`, one after another, in the stream `serial` from page `sequence` on:
// the first of them continues no packet, each packet ends where its last segment is
// shorter than 255 bytes, and a page on which none ends has no granule position (-1).
std::string pagesOf(const std::vector<std::string>& packets, std::uint32_t serial,
                    std::uint32_t& sequence) {
    std::string lacing, body, out;
    bool continued = false, ended = false;
    const auto flush = [&](bool next) {
        std::string page = "OggS";
        page += '\0';
        page += char(continued ? 0x01 : 0x00);
        const std::uint64_t granule = ended ? 0 : ~std::uint64_t(0);
        unsigned char field[8];
        putLittle(field, granule, 8);
        page.append(reinterpret_cast<const char*>(field), 8);
        appendLittle32(page, serial);
        appendLittle32(page, sequence++);
        appendLittle32(page, 0);
        page += char(lacing.size());
        page += lacing + body;
        setChecksum(page);
        out += page;
        lacing.clear();
        body.clear();
        continued = next;
        ended = false;
    };
    for (const std::string& packet : packets) {
        for (std::size_t at = 0;; at += 255) {
            // A full page: the next continues a packet where its last segment was whole.
            if (lacing.size() == 255)
                flush(static_cast<unsigned char>(lacing.back()) == 255);
            const std::size_t size = std::min<std::size_t>(255, packet.size() - at);
            lacing += char(size);
            body.append(packet, at, size);
            if (size < 255) {
                ended = true;
                break;
            }
        }
    }
    if (!lacing.empty())
        flush(false);
    return out;
}

// The comment packet of Vorbis or Opus with the vendor string of `old` and `tags`.
std::string commentPacket(bool opus, const std::string& old, const std::vector<Tag>& tags) {
    const std::string magic = opus ? "OpusTags" : std::string("\x03vorbis", 7);
    const std::string vendor = vorbisVendor(old.substr(std::min(old.size(), magic.size())));
    // Vorbis closes its comment header with a framing bit.
    return magic + vorbisCommentStructure(vendor, tags) + (opus ? "" : "\x01");
}

} // namespace

Failure copyOggWithComments(int fd, int out, const std::vector<Tag>& tags) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return systemError("cannot read its size");
    const auto fileSize = std::uint64_t(st.st_size);
    // The header packets: identification, comment and (Vorbis) setup, ending a page.
    OggPage page;
    std::uint64_t at = 0;
    std::vector<std::string> packets(1);
    std::string first;
    bool opus = false;
    std::size_t headers = 3;
    std::uint32_t serial = 0, nextOld = 0;
    for (;;) {
        if (!readOggPage(fd, at, fileSize, page))
            return "its Ogg header pages could not be read";
        if (at == 0) {
            first = page.bytes;
            serial = page.serial();
        }
        at += page.bytes.size();
        nextOld = page.sequence() + 1;
        std::size_t body = page.bodyStart();
        for (std::size_t s = 0; s < page.segments(); ++s) {
            packets.back().append(page.bytes, body, page.lacing(s));
            body += page.lacing(s);
            if (packets.back().size() > kLargestPacket)
                return "its Ogg comment packet is too large";
            if (page.lacing(s) < 255) {
                if (packets.size() == 1) {
                    opus = packets[0].compare(0, 8, "OpusHead") == 0;
                    headers = opus ? 2 : 3;
                }
                packets.emplace_back();
            }
        }
        if (packets.size() > headers) {
            if (!packets.back().empty())
                return "its Ogg header packets do not end a page";
            packets.pop_back();
            break;
        }
    }
    if (packets.size() < 2 || first.size() != OggPage::kHeader + 1 + packets[0].size())
        return "its Ogg identification header does not stand on a page of its own";
    packets[1] = commentPacket(opus, packets[1], tags);
    std::uint32_t sequence = 1;
    const std::string headerPages =
        first +
        pagesOf(std::vector<std::string>(packets.begin() + 1, packets.end()), serial, sequence);

    if (!writeFully(out, headerPages.data(), headerPages.size()))
        return systemError("cannot write its Ogg comments");
    while (at < fileSize) {
        if (!readOggPage(fd, at, fileSize, page))
            return "its Ogg pages could not be read again";
        at += page.bytes.size();
        auto* bytes = reinterpret_cast<unsigned char*>(page.bytes.data());
        putLittle(bytes + 18, std::uint64_t(page.sequence() - nextOld + sequence), 4);
        setChecksum(page.bytes);
        if (!writeFully(out, page.bytes.data(), page.bytes.size()))
            return systemError("cannot write its Ogg comments");
    }
    return {};
}

Failure replaceOggComments(int fd, const std::vector<Tag>& tags) {
    // The new stream is made aside, then put in place of the old.
    Made<FileDescriptor> aside = unnamedTemporaryFile();
    if (!aside.failure.empty())
        return aside.failure;
    const int out = aside.value.get();
    if (Failure failed = copyOggWithComments(fd, out, tags); !failed.empty())
        return failed;
    struct stat st {};
    if (::fstat(out, &st) != 0)
        return systemError("cannot write its Ogg comments");
    const auto written = std::uint64_t(st.st_size);
    std::string block(1 << 20, '\0');
    for (std::uint64_t done = 0; done < written;) {
        const auto size = std::size_t(std::min<std::uint64_t>(block.size(), written - done));
        if (!readFullyAt(out, block.data(), size, off_t(done)) ||
            ::pwrite(fd, block.data(), size, off_t(done)) != ssize_t(size))
            return systemError("cannot write its Ogg comments");
        done += size;
    }
    if (::ftruncate(fd, off_t(written)) != 0)
        return systemError("cannot write its Ogg comments");
    return {};
}

} // namespace wavfx
