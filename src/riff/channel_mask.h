#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A WAVE_FORMAT_EXTENSIBLE file's channel mask: a bit for each speaker position its
// channels stand at, in order (0x3 front left and right, 0x60F 5.1 with side channels);
// 0 where the channels stand at no position. libsndfile reads and writes masks through
// channel maps, but has none for 0, which it writes as its own default.
namespace wavfx {

// The mask libsndfile writes for so many channels when it is given none: front left and
// right, and the other layouts of its table (4: quad, 6: 5.1, 8: 7.1), else 0.
std::uint32_t defaultChannelMask(int channels);

// The channel mask of the WAV or RF64 file open on `fd`, read where its header is,
// without moving the descriptor; none when its format chunk is not extensible.
std::optional<std::uint32_t> readChannelMask(int fd);

// Puts `mask` into the extensible format chunk of the WAV or RF64 file open on `fd`.
// False where it has none, or the write failed.
bool writeChannelMask(int fd, std::uint32_t mask);

// The format chunk's mask field within `header`, the bytes at the start of a WAV or
// RF64 file; none when its format chunk is not extensible or not within them.
std::optional<std::size_t> channelMaskOffset(const std::vector<unsigned char>& header);

} // namespace wavfx
