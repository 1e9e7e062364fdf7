#pragma once

#include "base/failures.h"
#include "flac/md5.h"
#include "metadata/metadata.h"

#include <FLAC/stream_encoder.h>
#include <sndfile.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A FLAC file encoded on several cores. libFLAC's encoder takes one core, and makes each
// frame from that frame's samples alone: the samples are cut into runs of whole frames,
// each run encoded by an encoder of its own on a thread of its own, and the frames are
// written back in order, each numbered for its place in the whole stream. The file holds
// the bytes one encoder would have written (libsndfile's settings: level 5, a
// VORBIS_COMMENT block of libFLAC's vendor string and the tags), its STREAMINFO completed at the
// end with the samples' MD5 signature.
namespace wavfx {

class FlacEncoding {
  public:
    // Writes to `fd`, from its start, a stream of `info`'s channels, rate and width
    // (PCM_S8, PCM_16 or PCM_24), its VORBIS_COMMENT block holding `tags`; check error().
    FlacEncoding(int fd, const SF_INFO& info, const std::vector<Tag>& tags = {});
    ~FlacEncoding();
    FlacEncoding(const FlacEncoding&) = delete;
    FlacEncoding& operator=(const FlacEncoding&) = delete;

    // Adds interleaved frames of integers in the top bits of an int (as quantize gives
    // them); false once anything failed.
    bool add(const std::int32_t* x, std::size_t frames);
    // Encodes and writes what is left, then completes the header.
    Failure finish();
    const Failure& error() const { return error_; }

    // Frames of the stream encoded on their own.
    struct Run;

  private:
    static void encode(Run& run, unsigned channels, unsigned bits, unsigned rate);
    void hand(std::shared_ptr<Run> run);
    bool writeDone(bool waitForOne);
    void work();
    void fail(const std::string& why) {
        if (error_.empty())
            error_ = why;
    }

    int fd_;
    unsigned channels_, bits_, rate_;
    Failure error_;
    Md5 md5_;
    std::vector<std::uint8_t> md5Bytes_;
    std::uint64_t frames_ = 0;        // added
    std::uint64_t framesWritten_ = 0; // FLAC frames written
    unsigned minFrameBytes_ = ~0u, maxFrameBytes_ = 0;
    unsigned minBlock_ = 0, maxBlock_ = 0;
    std::shared_ptr<Run> filling_;
    std::uint64_t nextRun_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Run>> queued_;   // to encode
    std::deque<std::shared_ptr<Run>> inFlight_; // handed over, in order, not yet written
    bool quit_ = false;
    std::vector<std::thread> workers_;
    bool alone_ = false; // no worker could be started: runs are encoded as they are handed
};

} // namespace wavfx
