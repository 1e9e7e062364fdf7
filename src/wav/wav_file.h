#pragma once

#include "wav/samples.h"
#include "wav/sndfile_owner.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace wav {

// The name that stands for standard input when reading and standard output when
// writing.
inline bool isStandardStream(const std::string& path) { return path == "-"; }

// Whether what decoders print on standard error of their own (libmpg123's notes on a
// damaged MP3) is dropped while a Reader runs them; off unless a program asks for it.
void quietDecoders(bool quiet);

// A file without a name in the system's temporary folder (TMPDIR, else /tmp), gone with
// the process however it ends; -1 with the reason in `error` when none can be made.
int unnamedTemporaryFile(std::string& error);

// Owns one file descriptor and closes it once.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }

  private:
    void reset() {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }
    int fd_ = -1;
};

// An open sound file delivering one value per frame: the sample itself for a
// one-channel file, the mean of the frame's channels otherwise. "-" is standard input;
// a pipe or a FIFO is read whole into a file without a name first.
class Reader {
  public:
    explicit Reader(const std::string& path);

    bool ok() const { return static_cast<bool>(file_); }
    // The reason the file could not be opened.
    const std::string& error() const { return error_; }
    // The file's own header: all zero when it could not be opened.
    const SF_INFO& info() const { return info_; }
    // The frames the header claims; none when it leaves the length open.
    std::optional<std::uint64_t> claimedFrames() const;
    // Whether the header's count is exactly the frames the file delivers and a seek
    // lands exactly on the frame asked for: plain PCM or float samples in an
    // uncompressed container, in a file that can be sought. For any other file the
    // count is only a claim (a decoder's estimate, a damaged header, a stream cut off),
    // and what the file holds is known once it has been read.
    bool exact() const;

    // Reads up to `frames` frames into `out`; returns how many were read (fewer at the
    // end of what the file delivers).
    std::size_t read(double* out, std::size_t frames);
    // Reads every frame the file delivers from here on, `blockFrames` at a time, handing
    // each block to `each`; returns how many frames were read.
    std::uint64_t readEach(std::size_t blockFrames,
                           const std::function<void(const double*, std::size_t)>& each);
    // libsndfile's reason when a read stopped on an error rather than at the end.
    std::string readError() const;
    // Moves to a frame, for reading a file out of order; false when it cannot.
    bool seek(std::uint64_t frame);
    // The highest level of all its frames as the statistics summary finds it (the larger
    // of 0.0 and the highest frame), found from the file's own integers where it holds
    // plain PCM and can be sought exactly: libsndfile's scaling of them to doubles is
    // exact and keeps their order, so the bits are those of reading doubles. None for any
    // other file, or when it does not deliver every frame; it is read from its start.
    std::optional<double> highestOfIntegers();

  private:
    std::size_t readFrames(double* interleaved, std::size_t frames);

    SF_INFO info_{};
    FileDescriptor fd_; // closed after the library lets go of it
    SndFile file_;
    std::string error_;
    bool pcm16_ = false;  // read as its integers (see readFrames)
    bool chatty_ = false; // its decoder prints on standard error (MP3)
    std::vector<short> shorts_;
    std::vector<double> interleaved_;
};

// The one-line warnings of reading, shown by the window in its status bar and by
// wavfx-cli on standard error.
// A file that delivered fewer frames than its header claims.
std::string shortfallWarning(const std::string& name, std::uint64_t delivered,
                             std::uint64_t claimed);
// A file whose rate is not the one every sound is measured, played and saved at.
std::string rateWarning(const std::string& name, int rate);
// The warnings of a file's header and of the frames it delivered.
std::vector<std::string> readWarnings(const std::string& name, const Reader& reader,
                                      std::uint64_t delivered);

// Whether a sound of this many frames can be held in memory beside a result of like
// size.
bool fitsInMemory(std::uint64_t frames);

struct ReadResult {
    Samples samples;
    SF_INFO info{};
    std::string error;                 // empty when the file was read
    std::vector<std::string> warnings; // a damaged file, a rate other than 44100 Hz
    bool ok() const { return error.empty(); }
};

// Reads a whole file: one value per frame, every frame it delivers and no other. When
// the file cannot be opened the result is empty, the info all zero and the error set.
// Throws std::bad_alloc when the frames cannot be held in memory; the file is closed by
// then.
ReadResult readFile(const std::string& path);

// Saves a sound block by block as a one-channel 44100 Hz file of 64-bit floats: a new
// file beside the target, moved over it by commit() once complete. Without a
// successful commit the partial file is removed and an existing file stays as it was.
// Standard output ("-"), a pipe or a device is written in place, its header first.
// `samples` is the sound's full length, which picks WAV or RF64.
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
    void createBeside(const std::string& path, mode_t mode);
    bool writeBytes(const void* data, std::size_t size);

    std::string target_;
    std::string temp_;  // the file being written, while it is not in place
    int tempSlot_ = -1; // its entry among the files removed on a signal
    bool replacing_ = false;
    bool inPlace_ = false; // a stream written as it goes, header first
    bool ownsFd_ = true;
    int fd_ = -1;
    std::uint64_t promised_ = 0;
    std::uint64_t written_ = 0;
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
SF_INFO savedFileInfo(std::uint64_t samples);

// The bytes before the samples of such a file, for writing it to a stream that cannot
// go back to complete a header.
std::vector<unsigned char> savedFileHeader(std::uint64_t samples);

} // namespace wav
