#pragma once

#include "effects/effect.h"
#include "engine/frame_source.h"

#include <memory>
#include <vector>

// What each channel's run of an effect reads, fed from a file the way the effect reads:
// forwards through a window that slides along the file, backwards (or, for a run that
// takes its samples in any order, where it asks) a block at a time, or,
// for an effect that reads anywhere, from each channel held whole. A sound of one
// channel is handed to its run as it is read; several are taken apart frame by frame.
class ChannelSources {
  public:
    // `run` is any channel's run: all read alike, at most `blockFrames` frames a call
    // beyond its reach.
    ChannelSources(Reading reading, const EffectRun& run, FrameSource& sound,
                   std::size_t blockFrames);
    ChannelSources(const ChannelSources&) = delete;
    ChannelSources& operator=(const ChannelSources&) = delete;

    SoundSource& operator[](std::size_t channel) {
        return channels_.empty() ? *frames_ : *channels_[channel];
    }

  private:
    std::unique_ptr<SoundSource> frames_; // interleaved, read forwards or backwards
    std::vector<Samples> whole_;          // each channel held whole
    std::vector<std::unique_ptr<SoundSource>> channels_;
};
