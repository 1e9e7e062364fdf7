#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

// The format every sound is saved in: WAV, one channel, 44100 Hz, 64-bit floats.
namespace wav {

// The header a saved file of `samples` values carries; RF64 (the same with 64-bit
// sizes) when the data would pass the 4 GiB that a WAV header can describe.
SF_INFO savedFileInfo(std::uint64_t samples);

// The bytes before the samples of such a file, for writing it to a stream that cannot
// go back to complete a header.
std::vector<unsigned char> savedFileHeader(std::uint64_t samples);

} // namespace wav
