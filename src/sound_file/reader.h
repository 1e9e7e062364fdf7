#pragma once

#include "base/failures.h"
#include "base/file_descriptor.h"
#include "flac/flac_frames.h"
#include "metadata/metadata.h"
#include "sound_file/sndfile_owner.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wavfx {

// The mixed frames of `frames` interleaved frames: the sample itself for one channel, the
// mean of the frame's channels, summed in order, otherwise.
void mixFrames(const double* interleaved, std::size_t frames, std::size_t channels, double* out);

// An open sound file delivering its frames either mixed, one value per frame (the
// sample itself for a one-channel file, the mean of the frame's channels otherwise), or
// as they are, interleaved. "-" is standard input; a pipe or a FIFO is read whole into a
// file without a name first.
class Reader {
  public:
    enum class Layout {
        Mixed,       // one value a frame
        Interleaved, // channels() values a frame
    };

    explicit Reader(const std::string& path);

    // Opened by libsndfile, or, for a FLAC stream it cannot read, by libFLAC alone.
    bool ok() const { return file_ || flac_; }
    // The reason the file could not be opened.
    const Failure& error() const { return error_; }
    // The file's own header: all zero when it could not be opened.
    const SF_INFO& info() const { return info_; }
    // Why the sound cannot be played, measured or written at its own rate (its header
    // states none); empty where it can.
    std::string rateRefusal() const;
    // The speaker positions of its channels, where its header gives them (an extensible
    // WAV's channel mask).
    std::optional<std::uint32_t> channelMask() const { return channelMask_; }
    // Its tags, Broadcast WAV data and cue points, read from the file on each call.
    Metadata metadata() const;
    // The frames the header claims; none when it leaves the length open. For a file of
    // plain samples cut short, libsndfile counts the frames the file holds; the header's
    // claim is then taken from what it noted of the header.
    std::optional<std::uint64_t> claimedFrames() const;
    // Whether the file's bytes could hold the frames it claims, at the most any of its
    // frames can be packed: a claim past that is not worth acting on before the frames
    // are counted. True of a file that claims nothing.
    bool claimFitsItsBytes() const;
    // Whether libsndfile noted, by what has been read so far, that the file was cut short
    // without a count of what is missing: an Ogg stream without its last page, a VOC file
    // cut within a block.
    bool cutWithoutACount() const;
    // The frames of a FLAC file lost to damaged frames, by what has been read so far, and
    // where the first loss is in the sound as read; the frames after a damaged one are
    // read on.
    std::uint64_t framesLostToDamage() const { return flac_ ? flac_->lostFrames() : 0; }
    std::uint64_t firstDamageAt() const { return flac_ ? flac_->firstLossAt() : 0; }
    // Whether a FLAC file is damaged and none of its frames could be decoded, by what has
    // been read so far.
    bool nothingDecoded() const { return flac_ && flac_->nothingDecoded(); }
    // How a FLAC stream changed its form between frames, by what has been read so far.
    std::vector<FlacFrames::Change> formChanges() const {
        return flac_ ? flac_->changes() : std::vector<FlacFrames::Change>{};
    }
    // The samples that are not finite numbers (NaN, infinities) among those delivered,
    // once every frame from the start to the end has been read, forwards, backwards or
    // more than once (each counted once); none before. Only float encodings hold them.
    std::optional<std::uint64_t> nonFiniteSamples() const;
    // The frames libsndfile would have decoded beyond what the file's data holds (a last
    // block of packed samples rounded up, a fact chunk's count passed); never delivered.
    // None for padding the format allows after its frames.
    std::uint64_t framesLeftOut() const {
        return held_ && !padded_ ? std::uint64_t(info_.frames) - *held_ : 0;
    }
    // The LIST chunks of a WAV file passed over as damaged (see damaged_lists.h).
    std::size_t listsPassedOver() const { return listsPassedOver_; }
    // The bytes after a WAV data chunk whose size says it is empty; they are not read.
    std::uint64_t unreadBytes() const { return unreadBytes_; }
    // The frames a file that is exact() delivers.
    std::uint64_t framesHeld() const { return held_ ? *held_ : std::uint64_t(info_.frames); }
    // Whether libsndfile's count is exactly the frames the file delivers (framesHeld) and
    // a seek lands exactly on the frame asked for: plain PCM or float samples in an
    // uncompressed container, in a file that can be sought. For any other file the
    // count is only a claim (a decoder's estimate, a damaged header, a stream cut off),
    // and what the file holds is known once it has been read.
    bool exact() const;

    // The same file opened again, read from its start: for a file that is not exact(),
    // a second pass decodes it again. Check ok() as for any Reader.
    Reader again() const;

    int channels() const { return info_.channels; }
    // The frame the next read starts at.
    std::uint64_t position() const { return position_; }
    // Reads up to `frames` frames into `out`, mixed or interleaved; returns how many were
    // read (fewer at the end of what the file delivers).
    std::size_t read(double* out, std::size_t frames, Layout layout = Layout::Mixed);
    // Reads every frame the file delivers from here on, `blockFrames` at a time, handing
    // each block and its frame count to `each`; returns how many frames were read.
    std::uint64_t readEach(std::size_t blockFrames,
                           const std::function<void(const double*, std::size_t)>& each,
                           Layout layout = Layout::Mixed);
    // libsndfile's reason when a read stopped on an error rather than at the end.
    Failure readError() const;
    // Moves to a frame, for reading a file out of order; false when it cannot.
    bool seek(std::uint64_t frame);
    // The highest level of all its frames as the statistics summary finds it (the larger
    // of 0.0 and the highest frame), found from the file's own integers where it holds
    // one channel of 16-bit PCM and can be sought exactly: libsndfile's scaling of them to
    // doubles is exact and keeps their order, so the bits are those of reading doubles.
    // None for any other file, or when it does not deliver every frame; it is read from
    // its start.
    std::optional<double> highestOf16BitMono();

  private:
    // Interleaved frames as libsndfile gives them, through the 16-bit path where it
    // applies.
    std::size_t readFrames(double* interleaved, std::size_t frames);
    // Takes a FLAC stream libsndfile refused, open on `fd`, to libFLAC.
    void openFlacAlone(FileDescriptor fd, bool ogg);
    std::size_t readShortFrames(double* interleaved, std::size_t frames);
    void countNonFinite(const double* interleaved, std::size_t frames);

    SF_INFO info_{};
    FileDescriptor fd_; // closed after the library lets go of it
    SndFile file_;
    std::unique_ptr<FlacFrames> flac_; // FLAC's frames, decoded past damage
    Failure error_;
    std::optional<std::uint64_t> cutClaim_; // the header's claim, of a file cut short
    std::optional<std::uint32_t> channelMask_;
    std::optional<std::uint64_t> held_; // the frames its data holds, where fewer than
                                        // libsndfile's count
    bool padded_ = false;               // the frames past held_ are padding
    std::uint64_t unreadBytes_ = 0;     // after a data chunk that says it is empty
    std::size_t listsPassedOver_ = 0;
    bool pcm16_ = false;  // read through readShortFrames
    bool chatty_ = false; // its decoder prints on standard error (MP3)
    std::vector<short> shorts_;
    // Where the next frame read comes from, and the frames [countedFrom_, countedTo_)
    // whose samples have been looked at for ones that are not finite: one span, grown
    // at either end by the reads next to it.
    bool floats_ = false;
    std::uint64_t position_ = 0, countedFrom_ = 0, countedTo_ = 0;
    std::optional<std::uint64_t> end_; // the frames delivered, once a read found the end
    std::uint64_t nonFinite_ = 0;
    std::vector<double> interleaved_;
};

} // namespace wavfx
