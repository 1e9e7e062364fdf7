#include "flac/empty_flac.h"

#include "formats/sample_coding.h"
#include "metadata/flac_comments.h"

#include <cstdint>

namespace wavfx {

std::string emptyFlacStream(const SF_INFO& info, const std::vector<Tag>& tags) {
    std::string bytes = "fLaC";
    // A STREAMINFO block (type 0), 34 bytes long, the last (bit 7) where no tags follow.
    bytes += {char(tags.empty() ? 0x80 : 0), 0, 0, 34};
    auto put = [&](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    put(4096, 2); // the smallest block, in samples
    put(4096, 2); // the largest
    put(0, 3);    // the smallest frame, in bytes: unknown
    put(0, 3);    // the largest
    // 20 bits of rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of total samples (0).
    const auto rate = std::uint64_t(info.samplerate) & 0xFFFFF;
    const auto channels = std::uint64_t(info.channels - 1) & 0x7;
    const auto width = std::uint64_t(sampleCodingOf(info.format).bits - 1) & 0x1F;
    put(rate << 44 | channels << 41 | width << 36, 8);
    // The MD5 signature of no samples.
    put(0xd41d8cd98f00b204, 8);
    put(0xe9800998ecf8427e, 8);
    return tags.empty() ? bytes : bytes + flacCommentBlock(tags, true);
}

} // namespace wavfx
