#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

// The formats results are saved in, and the header of a WAV file written to a stream.
namespace wavfx {

// The window's: WAV, one channel, 44100 Hz, 64-bit floats; RF64 (the same with 64-bit
// sizes) when the data of `samples` values would pass the 4 GiB that a WAV header can
// describe.
SF_INFO savedFileInfo(std::uint64_t samples);

// `info` with room for `frames`: a WAV (extensible or not) whose data would pass 4 GiB
// becomes RF64.
SF_INFO withRoomFor(SF_INFO info, std::uint64_t frames);

// Whether samples of this encoding can be written to a WAV stream (PCM of 8 to 32 bits,
// 32- or 64-bit floats, µ-law and A-law).
bool streamEncoding(int format);

// The bytes of the samples of `frames` frames in a stream encoding.
std::uint64_t streamDataBytes(const SF_INFO& info, std::uint64_t frames);

// The bytes before the samples of a WAV or RF64 file of `frames` frames in a stream
// encoding, for writing it to a stream that cannot go back to complete a header; an
// extensible WAV's carry `channelMask`. Its size counts the pad byte of data that ends
// at an odd size, and `trailingBytes` of chunks after it.
std::vector<unsigned char> streamHeader(const SF_INFO& info, std::uint64_t frames,
                                        std::uint32_t channelMask = 0,
                                        std::uint64_t trailingBytes = 0);

} // namespace wavfx
