#pragma once

#include <cstddef>
#include <cstdint>

// How the samples of an encoding are handed over to be written: as integers of a width
// (PCM, and the encodings libsndfile makes from 16-bit integers), as 32-bit floats (float
// and the lossy codecs), or as the doubles they are.
namespace wavfx {

struct SampleCoding {
    enum class Kind { Integer, Float, Double };
    Kind kind;
    int bits; // the integers' width, or the float's
};

SampleCoding sampleCodingOf(int format);

// PCM of 8 to 32 bits, or 32- or 64-bit floats: fixed-size samples stored as they are.
bool plainEncoding(int format);

// Each sample rounded to the nearest step of a `bits`-bit integer (x * 2^(bits - 1), ties
// to even) and clipped to that integer's range; a sample that is not a number becomes 0.
// `out` receives the integers in the top bits of an int, as libsndfile takes samples of
// any width. Returns how many samples were clipped or not a number.
std::uint64_t quantize(const double* x, std::size_t count, int bits, std::int32_t* out);

} // namespace wavfx
