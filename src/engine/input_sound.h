#pragma once

#include "base/file_descriptor.h"
#include "effects/effect.h"
#include "engine/frame_source.h"
#include "engine/sample_spool.h"
#include "sound_file/reader.h"
#include "stats/channel_summaries.h"
#include "stats/stats_summary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A sound file's frames as read, at exact positions, for an effect that needs to know
// how many there are before it starts, or to read some of them again or backwards: its
// channels as they are (interleaved), or mixed to one as the window hears them.
// Where libsndfile seeks the file exactly and its header's count is what it holds, the
// file itself is read. Any other (a compressed encoding, a damaged or open-ended header,
// standard input or a pipe) is decoded once through, which counts its frames, and then,
// for an effect that reads forwards, decoded again as the effect reads; for any other,
// the first decoding is kept in a spool (SampleSpool) in the system's temporary folder,
// a file without a name, gone with the process however it ends.
struct InputSoundOptions {
    // Its channels and rate as they are; else one channel, the mean of each frame's, taken
    // at the window's rate (warned of where the file's differs).
    bool keepFormat = false;
    // What is measured, of a decoded file as it is first decoded: nothing, the mean of
    // each channel, or the levels (highest and lowest) of all the samples together.
    enum class Measuring { None, MeanOfEach, LevelsTogether } measuring = Measuring::None;
    // Measured over the samples that are finite numbers alone.
    bool finiteLevels = false;
    // How the effect reads the frames.
    Reading reading = Reading::Anywhere;
    // For an effect that reads forwards and measures nothing: a FLAC or Ogg file's own
    // count of its frames is taken without decoding it through first, where its bytes
    // could hold that many, and checked once every frame has been read (countHeld). A
    // file that does not hold what it counts is read again with its frames counted
    // first; so is one whose count alone would decide a refusal (a result too long to
    // count, to hold or to write), as the count is a claim.
    bool takeTheCount = false;
};

// The figures a measure of a sound needs (see ChannelSummaries).
Figures figuresOf(InputSoundOptions::Measuring measuring, bool finiteOnly);

// Thrown by a read of a file that delivered fewer frames than the count taken
// (takeTheCount): the run that read it is abandoned, uncommitted, and made again.
struct CountNotKept {};

class InputSound : public FrameSource {
  public:
    // Throws std::runtime_error with the reason when the file cannot be opened, read or
    // spooled. `warnings` receives the reader's warnings.
    InputSound(const std::string& path, std::vector<std::string>& warnings,
               InputSoundOptions options = {});
    InputSound(const InputSound&) = delete;
    InputSound& operator=(const InputSound&) = delete;

    std::uint64_t frames() const override { return frames_; }
    // Whether frames() is the file's claim, not yet checked (takeTheCount).
    bool countTaken() const { return countTaken_; }
    std::size_t channels() const override { return channels_; }
    // The file's own header, and its channels' speaker positions where it gives them.
    const SF_INFO& info() const { return info_; }
    std::optional<std::uint32_t> channelMask() const { return channelMask_; }
    // Its tags, Broadcast WAV data and cue points.
    const wavfx::Metadata& metadata() const { return metadata_; }
    // Reads frames [from, from + count), which must lie within frames(), channels()
    // values a frame; throws wavfx::ReadFailed when they cannot be read.
    void read(std::uint64_t from, double* out, std::size_t count) override;
    bool readsAnywhere() const override { return file_ || spool_; }
    // The statistics summary of each channel, or of all samples together, as the options
    // asked: read once more from a file read in place, gathered as it was first decoded
    // otherwise. Throws std::runtime_error when the frames cannot be read. `progress`,
    // when given, is told the part of the file read again after each block.
    std::vector<StatsSummary> summaries(const std::function<void(double)>& progress = {});
    // The highest level as the statistics summary finds it, from the file's own integers
    // where that gives the same bits faster (see wavfx::Reader::highestOf16BitMono).
    std::optional<double> highestOf16BitMono();

    // Whether a count that was taken is what the file delivers (true where none was
    // taken): asked once the last frame has been read.
    bool countHeld();

    // The warning of samples that are not finite numbers, for a file read in place once
    // it has been read through (a decoded file's comes with the others, as it is first
    // decoded).
    std::string nonFiniteWarning(const std::string& name) const;
    // The samples that are not finite numbers, once every frame has been read.
    std::uint64_t nonFiniteSamples() const;

  private:
    void decodeThrough(wavfx::Reader& reader);
    void readDecodedAgain(std::uint64_t from, double* out, std::size_t count);
    void readSpooled(std::uint64_t from, double* out, std::size_t count);
    [[noreturn]] void endedEarly(std::uint64_t delivered) const;
    wavfx::Reader::Layout layout() const;

    std::optional<wavfx::Reader> file_;    // the file itself, read at exact positions
    std::optional<wavfx::Reader> decoded_; // the file, once decoded through
    std::optional<wavfx::Reader> again_;   // its frames decoded again, forwards
    std::optional<SampleSpool> spool_;     // its frames as first decoded, interleaved
    bool countTaken_ = false;              // frames_ is the file's own count
    InputSoundOptions::Measuring measuring_;
    bool finiteLevels_;
    std::optional<std::vector<StatsSummary>> measuredWhileDecoding_;
    std::vector<double> scratch_; // frames skipped, or interleaved before they are mixed
    SF_INFO info_{};
    std::optional<std::uint32_t> channelMask_;
    wavfx::Metadata metadata_;
    std::size_t channels_ = 1;
    std::uint64_t frames_ = 0;
};
