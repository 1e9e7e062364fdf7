#pragma once

#include <FLAC/stream_decoder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A FLAC file's frames decoded by libFLAC itself, forwards from the start: a frame it
// cannot decode (lost sync, a CRC that does not match) is skipped and the frames after
// it are read, where libsndfile's decoder stops at the first. Nothing is put in the
// place of what was lost: libFLAC hands over the frames it could not decode as silence,
// and frames of silence right after an error are dropped (a frame that was silent itself
// cannot be told from those, and is counted lost with them); where and how much is kept. The
// samples are libsndfile's doubles for the same integers: each scaled by 2^-(bits - 1), which is
// exact.
namespace wavfx {

class FlacFrames {
  public:
    // A change of the stream's form between its frames, which FLAC allows: of the sample
    // rate or the bit depth (the samples are read on, each scaled by its own frame's
    // depth), or of the channels, where the reading stops, a sound having one count.
    struct Change {
        enum class Of { Rate, Depth, Channels } of;
        std::uint64_t at; // the frame of the sound as read where it changes
        unsigned from, to;
    };

    // What a stream's STREAMINFO says of it; total 0 where it leaves its length open.
    struct StreamInfo {
        unsigned rate = 0, channels = 0, bits = 0;
        std::uint64_t total = 0;
    };

    // Decodes the file open on `fd` (which it does not take) from its start, frames of
    // `channels` channels as its header states; a frame of another count is damage. With
    // `channels` 0, the stream's STREAMINFO, read first, gives them; in `ogg`, the FLAC
    // stream is carried in Ogg pages.
    FlacFrames(int fd, unsigned channels, bool ogg = false);
    ~FlacFrames();
    FlacFrames(const FlacFrames&) = delete;
    FlacFrames& operator=(const FlacFrames&) = delete;

    bool ok() const { return decoder_ != nullptr; }
    const StreamInfo& streamInfo() const { return info_; }
    // Reads up to `frames` frames, interleaved; fewer at the end.
    std::size_t read(double* interleaved, std::size_t frames);
    // The first frame lost to damage (its position in the sound as read), and how many
    // frames of the stream were lost in all; none while nothing was.
    std::uint64_t lostFrames() const { return lost_; }
    std::uint64_t firstLossAt() const { return firstLossAt_; }
    // Whether libFLAC found damage and no frame at all, by what has been read so far: a
    // stream whose sync is lost from its start, of which nothing can be counted.
    bool nothingDecoded() const { return damaged_ && delivered_ == 0 && lost_ == 0; }
    // The first change of each kind, in the order they came, by what has been read so far.
    const std::vector<Change>& changes() const { return changes_; }

  private:
    static FLAC__StreamDecoderWriteStatus written(const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                  const FLAC__int32* const buffer[], void* self);
    static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self);
    static void failed(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);
    // Counts frames of the stream lost where the sound as read now ends.
    void lose(std::uint64_t frames);
    // Notes the first change of its kind.
    void changed(Change::Of of, unsigned from, unsigned to);

    FLAC__StreamDecoder* decoder_ = nullptr;
    std::vector<double> pending_; // decoded, not yet read
    std::size_t taken_ = 0;       // of pending_
    unsigned channels_;
    StreamInfo info_;
    std::uint64_t next_ = 0;      // the stream's sample number the next frame should start at
    std::uint64_t delivered_ = 0; // frames decoded
    std::uint64_t lost_ = 0, firstLossAt_ = 0;
    bool afterDamage_ = false;      // since the last error, only silence came
    bool damaged_ = false;          // libFLAC reported an error
    unsigned rate_ = 0, depth_ = 0; // of the frames delivered so far
    std::vector<Change> changes_;
};

} // namespace wavfx
