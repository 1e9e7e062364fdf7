#include "metadata/ogg_comments.h"

#include "metadata/flac_comments.h"
#include "ogg/ogg_pages.h"

#include <cstdint>
#include <string>

#include <sys/stat.h>

namespace wavfx {

namespace {

// The comment packet comes second, within the stream's first pages; text alone.
constexpr std::size_t kLargestPacket = 16u << 20;
constexpr int kPagesLooked = 256;

} // namespace

std::vector<Tag> readOggComments(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    std::uint64_t at = 0;
    std::uint32_t serial = 0;
    std::string packet;
    int packetsDone = 0;
    OggPage page;
    for (int n = 0; n < kPagesLooked && readOggPage(fd, at, std::uint64_t(st.st_size), page); ++n) {
        at += page.bytes.size();
        if (n == 0)
            serial = page.serial();
        if (page.serial() != serial)
            continue;
        std::size_t body = page.bodyStart();
        for (std::size_t s = 0; s < page.segments(); ++s) {
            if (packetsDone == 1) {
                packet.append(page.bytes, body, page.lacing(s));
                if (packet.size() > kLargestPacket)
                    return {};
            }
            body += page.lacing(s);
            if (page.lacing(s) < 255 && ++packetsDone == 2) {
                if (packet.compare(0, 7, "\x03vorbis") == 0)
                    return vorbisComments(packet.substr(7));
                if (packet.compare(0, 8, "OpusTags") == 0)
                    return vorbisComments(packet.substr(8));
                return {};
            }
        }
    }
    return {};
}

} // namespace wavfx
