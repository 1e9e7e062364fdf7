#pragma once

#include "wav/samples.h"
#include "wav/sndfile_owner.h"

#include <sndfile.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wav {

// An open sound file delivering one value per frame: the sample itself for a
// one-channel file, the mean of the frame's channels otherwise.
class Reader {
  public:
    explicit Reader(const std::string& path);

    bool ok() const { return static_cast<bool>(file_); }
    // libsndfile's reason when the file could not be opened.
    const std::string& error() const { return error_; }
    // The file's own header: all zero when it could not be opened.
    const SF_INFO& info() const { return info_; }
    // The frames the header claims (none for a negative count).
    std::uint64_t frames() const { return std::uint64_t(std::max<sf_count_t>(info_.frames, 0)); }

    // Reads up to `frames` frames into `out`; returns how many were read (fewer at the
    // end of the file or on a damaged one).
    std::size_t read(double* out, std::size_t frames);
    // Moves to a frame, for reading a file out of order; false when it cannot.
    bool seek(std::uint64_t frame);

  private:
    SF_INFO info_{};
    SndFile file_;
    std::string error_;
    std::vector<double> interleaved_;
};

// Every frame a file's header claims, a block at a time: those it delivers, then 0.0
// for those it does not, as readFile gives them.
class FrameStream {
  public:
    explicit FrameStream(Reader& reader);
    // Fills up to `capacity` values; returns how many, 0 at the end.
    std::size_t next(double* block, std::size_t capacity);
    std::uint64_t frames() const { return reader_.frames(); }

  private:
    Reader& reader_;
    std::uint64_t remaining_;
    bool delivering_ = true;
};

// Whether a sound of this many frames can be held in memory beside a result of like
// size: what readFile asks of a file's claim.
bool fitsInMemory(std::uint64_t frames);

struct ReadResult {
    Samples samples;
    SF_INFO info{};
    std::string error; // empty when the file was read
    bool ok() const { return error.empty(); }
};

// Reads a whole file: one value per frame, frames the file claims but does not deliver
// are 0.0. When the file cannot be opened the result is empty, the info all zero and
// the error set. Throws std::bad_alloc when the frames cannot be held in memory (a
// header claiming more than the memory the system has available); the file is closed
// by then.
ReadResult readFile(const std::string& path);

// Saves a sound block by block as a one-channel 44100 Hz file of 64-bit floats: a new
// file beside the target, moved over it by commit() once complete (a device or a pipe
// is written in place). Without a successful commit the partial file is removed and
// an existing file stays as it was. `samples` is the sound's full length, which picks
// WAV or RF64.
class Writer {
  public:
    Writer(const std::string& path, std::uint64_t samples);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False once anything failed; error() or commit() then says why.
    bool write(const double* x, std::size_t count);
    // Returns the reason of a failure, empty when the file is in place.
    std::string commit();
    const std::string& error() const { return error_; }

  private:
    std::string target_;
    std::string temp_; // the file being written, while it is not in place
    bool replacing_ = false;
    int fd_ = -1;
    SndFile file_;
    std::string error_;
};

// Writes samples as a one-channel 44100 Hz WAV file of 64-bit floats. An existing file
// is replaced only once the new one is completely written; on failure it stays as it
// was and no partial file remains. Returns the reason of a failure, empty on success.
std::string writeFile(const std::string& path, const Samples& samples);

// The header a saved file of `samples` values carries: WAV, one channel, 44100 Hz,
// 64-bit floats; RF64 (the same with 64-bit sizes) when the data would pass the 4 GiB
// that a WAV header can describe.
SF_INFO savedFileInfo(std::size_t samples);

} // namespace wav
