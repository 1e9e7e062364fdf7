#pragma once

#include "base/file_descriptor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decoded samples kept in a file without a name for reading again in any order, each in
// the width of the encoding it was decoded from (16-bit FLAC takes two bytes a sample,
// Vorbis four), not as a double: libsndfile's doubles of an encoding's integers are
// those integers scaled by a power of two, and a decoder's floats widened, so the narrow
// form gives back the same bits. A sample that would not (which no decoder gives) turns
// the whole spool to doubles.
class SampleSpool {
  public:
    // For samples decoded from a file of libsndfile's `format`. Throws wavfx::ReadFailed
    // when no temporary file can be made.
    explicit SampleSpool(int format);

    // Appends samples; throws wavfx::ReadFailed when they cannot be written.
    void append(const double* samples, std::size_t count);
    // Reads `count` samples from sample `from` on; throws wavfx::ReadFailed when they
    // cannot be read.
    void read(std::uint64_t from, double* out, std::size_t count);

    // Bytes a sample takes.
    std::size_t width() const { return width_; }
    // Gives the samples' room back: nothing reads them again (a read throws).
    void release() { file_.close(); }

  private:
    // Whether each sample has a narrow form that gives its bits back; stores it in bytes_.
    bool narrowed(const double* samples, std::size_t count);
    void widen();
    void write(const void* data, std::size_t bytes);

    wavfx::FileDescriptor file_;
    std::size_t width_;       // 1, 2, 3 or 4 for integers; 4 float; 8 double
    bool integers_;           // else floating point
    std::uint64_t count_ = 0; // samples appended
    std::vector<unsigned char> bytes_;
};
