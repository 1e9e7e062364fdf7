/*
 * Walks the pages of an Ogg file with positioned reads and gathers the second packet of the stream
 * whose serial number the first page carries. Pages of other streams are stepped over by their
 * lengths. A packet that opens with a Vorbis or Opus mark goes to vorbisComments without it; a
 * failed read or a passed limit gives an empty list.
 */
#include "wav/ogg_comments.h"

#include "wav/file_io.h"
#include "wav/flac_comments.h"
#include "wav/little_endian.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace wav {

namespace {

// The comment packet comes second, within the stream's first pages; text alone.
constexpr std::size_t kLargestPacket = 16u << 20;
constexpr int kPagesLooked = 256;

} // namespace

std::vector<Tag> readOggComments(int fd) {
    std::uint64_t at = 0;
    std::uint32_t serial = 0;
    std::string packet;
    int packetsDone = 0;
    for (int page = 0; page < kPagesLooked; ++page) {
        unsigned char header[27];
        if (!readFullyAt(fd, header, sizeof header, off_t(at)) ||
            std::memcmp(header, "OggS", 4) != 0)
            return {};
        const std::uint32_t pageSerial = little32(header + 14);
        if (page == 0)
            serial = pageSerial;
        unsigned char lacing[255];
        const std::size_t segments = header[26];
        if (!readFullyAt(fd, lacing, segments, off_t(at + 27)))
            return {};
        // The header is 27 bytes, then one length byte per segment: a page at 0 with 3 segments
        // has its data at 30.
        std::uint64_t body = at + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            // A packet ends with a segment shorter than 255 bytes.
            if (pageSerial == serial && packetsDone == 1) {
                std::string bytes(lacing[s], '\0');
                if (!readFullyAt(fd, bytes.data(), bytes.size(), off_t(body)))
                    return {};
                packet += bytes;
                if (packet.size() > kLargestPacket)
                    return {};
            }
            body += lacing[s];
            // Lengths 255, 255, 40 make one packet of 550 bytes; one of exactly 510 needs a
            // closing 0. The count carries over from page to page, so a packet may span them.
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
