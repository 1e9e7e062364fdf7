#include "engine/channel_sources.h"

#include "engine/sliding_window.h"

#include <algorithm>
#include <cstring>

namespace {

// A forwards window this many blocks wider than the run reaches back: what it reaches
// back for is moved to the window's start rarely, and half of it holds what the
// channels of a block read even at Change speed's fastest rate (three frames a result).
// A block's frames shrink as the channels grow, so that its memory does not grow with
// them.
constexpr std::size_t kWindowBlocks = 8;

// A sound read a block at a time, exactly the frames asked for: backwards, or in any
// order. The channels of a sound ask for each block in turn: it is read once.
class BlockReader : public SoundSource {
  public:
    explicit BlockReader(FrameSource& sound) : sound_(sound) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        if (from != held_.first || to != held_.end) {
            block_.resize((to - from) * sound_.channels());
            sound_.read(from, block_.data(), to - from);
            held_ = {block_.data(), from, to};
        }
        return held_;
    }

  private:
    FrameSource& sound_;
    std::vector<double> block_;
    SoundSpan held_;
};

// One channel of a source of interleaved frames, taken apart as it is asked for. A run
// that reaches back asks again for samples it was given: those still held are kept, and
// only the new ones taken apart.
class ChannelOf : public SoundSource {
  public:
    ChannelOf(SoundSource& frames, std::size_t channel, std::size_t channels)
        : frames_(frames), channel_(channel), channels_(channels) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        const SoundSpan span = frames_.cover(from, to);
        std::size_t kept = 0;
        if (from >= first_ && from < end_ && to >= end_) {
            kept = end_ - from;
            std::memmove(samples_.data(), samples_.data() + (from - first_), kept * sizeof(double));
        }
        samples_.resize(to - from);
        const double* x = span.data + (from + kept - span.first) * channels_ + channel_;
        for (std::size_t i = kept; i < samples_.size(); ++i, x += channels_)
            samples_[i] = *x;
        first_ = from;
        end_ = to;
        return {samples_.data(), from, to};
    }

  private:
    SoundSource& frames_;
    std::size_t channel_;
    std::size_t channels_;
    std::vector<double> samples_; // samples [first_, end_) of the channel
    std::size_t first_ = 0, end_ = 0;
};

// Interleaved frames seen as one sound of their samples, for a run of all channels as
// one (Reading::EachSample).
class SamplesOfFrames : public SoundSource {
  public:
    SamplesOfFrames(SoundSource& frames, std::size_t channels)
        : frames_(frames), channels_(channels) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        const SoundSpan span = frames_.cover(from / channels_, (to + channels_ - 1) / channels_);
        return {span.data, span.first * channels_, span.end * channels_};
    }

  private:
    SoundSource& frames_;
    std::size_t channels_;
};

} // namespace

ChannelSources::ChannelSources(Reading reading, const EffectRun& run, FrameSource& sound,
                               std::size_t blockFrames) {
    const std::size_t channels = sound.channels();
    if (reading == Reading::Anywhere) {
        const auto n = std::size_t(sound.frames());
        whole_.assign(channels, Samples(n));
        if (channels == 1) {
            sound.read(0, whole_[0].data(), n);
        } else {
            // Taken apart a block at a time, so that the frames are not held twice.
            std::vector<double> frames(blockFrames * channels);
            for (std::size_t first = 0; first < n; first += blockFrames) {
                const std::size_t count = std::min(blockFrames, n - first);
                sound.read(first, frames.data(), count);
                for (std::size_t f = 0; f < count; ++f)
                    for (std::size_t c = 0; c < channels; ++c)
                        whole_[c][first + f] = frames[f * channels + c];
            }
        }
        for (const Samples& channel : whole_)
            channels_.push_back(std::make_unique<MemorySource>(channel));
        return;
    }
    // A run that takes its samples in any order is given them as it asks, with no window
    // read ahead: it may be read backwards itself.
    if (reading == Reading::Backwards || run.anyOrder()) {
        frames_ = std::make_unique<BlockReader>(sound);
    } else {
        frames_ = std::make_unique<SlidingWindow>(sound, run.reach() + kWindowBlocks * blockFrames,
                                                  blockFrames);
    }
    if (channels == 1)
        return;
    if (reading == Reading::EachSample) {
        channels_.push_back(std::make_unique<SamplesOfFrames>(*frames_, channels));
        return;
    }
    for (std::size_t c = 0; c < channels; ++c)
        channels_.push_back(std::make_unique<ChannelOf>(*frames_, c, channels));
}
