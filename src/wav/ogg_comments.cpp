#include "wav/ogg_comments.h"

#include "wav/flac_comments.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

namespace wav {

namespace {

// The comment packet comes second, within the stream's first pages; text alone.
constexpr std::size_t kLargestPacket = 16u << 20;
constexpr int kPagesLooked = 256;

std::uint32_t little32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

std::vector<Tag> readOggComments(int fd) {
    std::uint64_t at = 0;
    std::uint32_t serial = 0;
    std::string packet;
    int packetsDone = 0;
    for (int page = 0; page < kPagesLooked; ++page) {
        unsigned char header[27];
        if (::pread(fd, header, sizeof header, off_t(at)) != ssize_t(sizeof header) ||
            std::memcmp(header, "OggS", 4) != 0)
            return {};
        const std::uint32_t pageSerial = little32(header + 14);
        if (page == 0)
            serial = pageSerial;
        unsigned char lacing[255];
        const std::size_t segments = header[26];
        if (::pread(fd, lacing, segments, off_t(at + 27)) != ssize_t(segments))
            return {};
        std::uint64_t body = at + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            // A packet ends with a segment shorter than 255 bytes.
            if (pageSerial == serial && packetsDone == 1) {
                std::string bytes(lacing[s], '\0');
                if (::pread(fd, bytes.data(), bytes.size(), off_t(body)) != ssize_t(bytes.size()))
                    return {};
                packet += bytes;
                if (packet.size() > kLargestPacket)
                    return {};
            }
            body += lacing[s];
            if (pageSerial == serial && lacing[s] < 255 && ++packetsDone == 2) {
                if (packet.compare(0, 7, "\x03vorbis") == 0)
                    return vorbisComments(packet.substr(7));
                if (packet.compare(0, 8, "OpusTags") == 0)
                    return vorbisComments(packet.substr(8));
                return {};
            }
        }
        at = body;
    }
    return {};
}

} // namespace wav
