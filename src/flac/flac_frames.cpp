#include "flac/flac_frames.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace wavfx {

FlacFrames::FlacFrames(int fd, unsigned channels, bool ogg) : channels_(channels) {
    const int own = ::dup(fd);
    if (own < 0)
        return;
    std::FILE* file = ::lseek(own, 0, SEEK_SET) == 0 ? ::fdopen(own, "rb") : nullptr;
    if (!file) {
        ::close(own);
        return;
    }
    decoder_ = FLAC__stream_decoder_new();
    // The decoder owns the file from here, and closes it when it is deleted.
    const auto init = ogg ? FLAC__stream_decoder_init_ogg_FILE : FLAC__stream_decoder_init_FILE;
    if (!decoder_ || init(decoder_, file, written, metadata, failed, this) !=
                         FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        if (decoder_)
            FLAC__stream_decoder_delete(decoder_);
        else
            std::fclose(file);
        decoder_ = nullptr;
        return;
    }
    // The channels from the stream's own STREAMINFO, which must come first.
    if (channels_ == 0 &&
        (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || info_.channels == 0)) {
        FLAC__stream_decoder_delete(decoder_);
        decoder_ = nullptr;
        return;
    }
    if (channels_ == 0)
        channels_ = info_.channels;
}

void FlacFrames::metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block,
                          void* self) {
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
    static_cast<FlacFrames*>(self)->info_ = {info.sample_rate, info.channels, info.bits_per_sample,
                                             info.total_samples};
}

FlacFrames::~FlacFrames() {
    if (decoder_)
        FLAC__stream_decoder_delete(decoder_);
}

void FlacFrames::lose(std::uint64_t frames) {
    if (lost_ == 0)
        firstLossAt_ = delivered_;
    lost_ += frames;
}

void FlacFrames::changed(Change::Of of, unsigned from, unsigned to) {
    for (const Change& change : changes_)
        if (change.of == of)
            return;
    changes_.push_back({of, delivered_, from, to});
}

void FlacFrames::failed(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    auto& me = *static_cast<FlacFrames*>(self);
    me.afterDamage_ = true;
    me.damaged_ = true;
}

FLAC__StreamDecoderWriteStatus FlacFrames::written(const FLAC__StreamDecoder*,
                                                   const FLAC__Frame* frame,
                                                   const FLAC__int32* const buffer[], void* self) {
    auto& me = *static_cast<FlacFrames*>(self);
    const FLAC__FrameHeader& header = frame->header;
    const std::uint64_t first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                    ? header.number.sample_number
                                    : std::uint64_t(header.number.frame_number) * header.blocksize;
    // A frame that starts later than the last one ended, after damage: those between were
    // lost. Without damage, the stream numbers its frames so (a first frame numbered 1):
    // nothing is missing.
    if (first > me.next_ && me.afterDamage_)
        me.lose(first - me.next_);
    me.next_ = first + header.blocksize;
    // Frames of another channel count than the sound's own before any of its own came
    // are damage (a header that counts wrong); after them, the stream changes its form.
    if (header.channels != me.channels_ && me.delivered_ > 0 && !me.afterDamage_) {
        me.changed(Change::Of::Channels, me.channels_, header.channels);
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    if (header.channels != me.channels_ || header.bits_per_sample < 1 ||
        header.bits_per_sample > 32) {
        me.lose(header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    if (me.afterDamage_) {
        bool silent = true;
        for (unsigned c = 0; c < header.channels && silent; ++c)
            silent = std::all_of(buffer[c], buffer[c] + header.blocksize,
                                 [](FLAC__int32 x) { return x == 0; });
        if (silent) {
            me.lose(header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        me.afterDamage_ = false;
    }
    if (me.delivered_ > 0 && header.sample_rate != me.rate_)
        me.changed(Change::Of::Rate, me.rate_, header.sample_rate);
    if (me.delivered_ > 0 && header.bits_per_sample != me.depth_)
        me.changed(Change::Of::Depth, me.depth_, header.bits_per_sample);
    me.rate_ = header.sample_rate;
    me.depth_ = header.bits_per_sample;
    const double scale = 1.0 / double(std::uint64_t(1) << (header.bits_per_sample - 1));
    if (me.taken_ == me.pending_.size()) {
        me.pending_.clear();
        me.taken_ = 0;
    }
    for (unsigned i = 0; i < header.blocksize; ++i)
        for (unsigned c = 0; c < header.channels; ++c)
            me.pending_.push_back(double(buffer[c][i]) * scale);
    me.delivered_ += header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

std::size_t FlacFrames::read(double* interleaved, std::size_t frames) {
    std::size_t done = 0;
    while (decoder_ && done < frames) {
        if (taken_ == pending_.size()) {
            // A stream that changed its form was aborted there: libFLAC's next step would
            // report success and decode nothing, for ever.
            const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM ||
                state == FLAC__STREAM_DECODER_ABORTED ||
                !FLAC__stream_decoder_process_single(decoder_))
                break;
            continue;
        }
        const std::size_t count = std::min(frames - done, (pending_.size() - taken_) / channels_);
        std::copy_n(pending_.data() + taken_, count * channels_, interleaved + done * channels_);
        taken_ += count * channels_;
        done += count;
    }
    return done;
}

} // namespace wavfx
