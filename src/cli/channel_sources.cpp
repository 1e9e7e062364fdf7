#include "cli/channel_sources.h"

#include "cli/block_size.h"
#include "cli/sliding_window.h"

#include <algorithm>

namespace {

// A forwards window this many blocks of one channel wider than the run reaches back, so
// that what it reaches back for is moved to the window's start rarely; shared among
// the channels, so that its memory does not grow with them.
constexpr std::size_t kWindowBlocks = 16;

// A sound read backwards, a block at a time. The channels of a sound ask for each block
// in turn: it is read once.
class BackwardsReader : public SoundSource {
  public:
    explicit BackwardsReader(InputSound& sound)
        : sound_(sound), block_(kBlockFrames * sound.channels()) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        if (from != held_.first || to != held_.end) {
            sound_.read(from, block_.data(), to - from);
            held_ = {block_.data(), from, to};
        }
        return held_;
    }

  private:
    InputSound& sound_;
    std::vector<double> block_;
    SoundSpan held_;
};

// One channel of a source of interleaved frames, taken apart as it is asked for.
class ChannelOf : public SoundSource {
  public:
    ChannelOf(SoundSource& frames, std::size_t channel, std::size_t channels)
        : frames_(frames), channel_(channel), channels_(channels) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        const SoundSpan span = frames_.cover(from, to);
        samples_.resize(to - from);
        const double* x = span.data + (from - span.first) * channels_ + channel_;
        for (std::size_t i = 0; i < samples_.size(); ++i)
            samples_[i] = x[i * channels_];
        return {samples_.data(), from, to};
    }

  private:
    SoundSource& frames_;
    std::size_t channel_;
    std::size_t channels_;
    std::vector<double> samples_;
};

} // namespace

ChannelSources::ChannelSources(Reading reading, const EffectRun& run, InputSound& sound) {
    const std::size_t channels = sound.channels();
    if (reading == Reading::Anywhere) {
        const auto n = std::size_t(sound.frames());
        whole_.assign(channels, Samples(n));
        if (channels == 1) {
            sound.read(0, whole_[0].data(), n);
        } else {
            std::vector<double> frames(n * channels);
            sound.read(0, frames.data(), n);
            for (std::size_t f = 0; f < n; ++f)
                for (std::size_t c = 0; c < channels; ++c)
                    whole_[c][f] = frames[f * channels + c];
        }
        for (const Samples& channel : whole_)
            channels_.push_back(std::make_unique<MemorySource>(channel));
        return;
    }
    if (reading == Reading::Backwards) {
        frames_ = std::make_unique<BackwardsReader>(sound);
    } else {
        const std::size_t blocks =
            run.reach() > 0 ? std::max<std::size_t>(2, kWindowBlocks / channels) : 1;
        frames_ = std::make_unique<SlidingWindow>(sound, run.reach() + blocks * kBlockFrames);
    }
    if (channels == 1)
        return;
    for (std::size_t c = 0; c < channels; ++c)
        channels_.push_back(std::make_unique<ChannelOf>(*frames_, c, channels));
}
