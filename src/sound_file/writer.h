#pragma once

#include "base/failures.h"
#include "base/file_beside.h"
#include "formats/sample_coding.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wavfx {


// Saves a sound block by block in a format (container, encoding, channels, rate).
// `frames`, the sound's full length, is promised up front: it picks WAV or RF64, and a
// result that ends short of it is a failure. Samples beyond an integer encoding's range
// are clipped to it and counted.
class Writer {
  public:
    virtual ~Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes `frames` frames, the format's channels a frame, interleaved. False once
    // anything failed; error() or commit() then says why.
    bool write(const double* x, std::size_t frames);
    // Completes the file; returns the reason of a failure, empty when it is in place.
    virtual Failure commit() = 0;
    const Failure& error() const { return error_; }
    // The samples clipped to the encoding's range so far.
    std::uint64_t clipped() const { return clipped_; }
    // From here on, samples rounded to an integer encoding get TPDF dither first: the sum
    // of two uniform draws, spanning one step of the result's last bit either way, from a
    // generator seeded with `seed` (the same seed, the same dither). Floats get none.
    void dither(std::uint64_t seed);

  protected:
    Writer(const SF_INFO& info, std::uint64_t frames);
    // Writes samples where they go, as `coding()` says; false, after fail(), when they
    // could not be.
    virtual bool put(const double* x, std::size_t frames) = 0;
    // Keeps the first failure.
    void fail(const std::string& why) {
        if (error_.empty())
            error_ = why;
    }
    // Fails when fewer frames were written than promised.
    void checkComplete();
    const SampleCoding& coding() const { return coding_; }
    std::size_t channels() const { return channels_; }
    // The samples as integers of the encoding's width (see quantize), counting those
    // clipped; valid until the next call.
    const std::int32_t* integers(const double* x, std::size_t count);

  private:
    Failure error_;
    SampleCoding coding_;
    std::size_t channels_;
    std::uint64_t promised_;
    std::uint64_t written_ = 0;
    std::uint64_t clipped_ = 0;
    std::vector<std::int32_t> integers_;
    std::optional<std::mt19937_64> dither_;
    std::vector<double> dithered_;
};

} // namespace wavfx
