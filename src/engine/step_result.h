#pragma once

#include "effects/effect.h"
#include "engine/channel_sources.h"
#include "engine/frame_source.h"

#include <memory>
#include <vector>

// One run a channel of `effect` over `sound`, or one of all channels' samples interleaved
// for an effect that makes each sample from its own alone (Reading::EachSample). Every
// channel's run draws the random numbers the first one drew, so that all channels take
// the same course (Random snips: the same snips). `measured` is what each channel's run
// is given of the whole sound, or empty.
std::vector<std::unique_ptr<EffectRun>> startRuns(const EffectHandler& effect,
                                                  const EffectSettings& settings,
                                                  const FrameSource& sound, double rate,
                                                  const std::vector<Measured>& measured);

// The result of an effect applied to a source, made a block at a time as it is read, so
// that a chain of effects holds no more than each one's window. Read forwards, it runs
// the effect once; asked for frames before the last ones made, it starts the effect
// again from the start of its input (which does the same of its own), drawing the
// random numbers it drew the first time, so that every pass gives the same bits. Runs
// that take their samples in any order (a gain, an offset) are read where asked, their
// input with them.
class StepResult : public FrameSource {
  public:
    // Starts the runs (the handler's refusals are thrown here); `measured` as startRuns.
    StepResult(FrameSource& input, const EffectHandler& effect, const EffectSettings& settings,
               std::vector<Measured> measured, double rate);
    StepResult(const StepResult&) = delete;
    StepResult& operator=(const StepResult&) = delete;

    std::uint64_t frames() const override { return length_; }
    std::size_t channels() const override { return channels_; }
    void read(std::uint64_t from, double* out, std::size_t count) override;
    bool readsAnywhere() const override { return anyOrder_ && input_.readsAnywhere(); }

  private:
    void start();
    // The next `count` frames, at most a block, interleaved.
    void make(double* out, std::size_t count);

    FrameSource& input_;
    const EffectHandler& effect_;
    // The random numbers drawn so far, given again on the next passes.
    struct Draws {
        std::vector<int> values;
        std::size_t next = 0; // of this pass
    };
    std::shared_ptr<Draws> draws_ = std::make_shared<Draws>();
    EffectSettings settings_; // drawing through draws_
    std::vector<Measured> measured_;
    double rate_;
    std::size_t channels_;
    std::size_t blockFrames_;
    std::vector<std::unique_ptr<EffectRun>> runs_;
    std::unique_ptr<ChannelSources> sources_; // made at the first read
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0; // the frames made in this pass
    bool anyOrder_ = false;      // its runs take their samples in any order
    std::vector<double> planar_, passedOver_;
};
