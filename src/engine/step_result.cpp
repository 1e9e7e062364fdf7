#include "engine/step_result.h"

#include "engine/block_size.h"

#include <algorithm>

std::vector<std::unique_ptr<EffectRun>> startRuns(const EffectHandler& effect,
                                                  const EffectSettings& settings,
                                                  const FrameSource& sound, double rate,
                                                  const std::vector<Measured>& measured) {
    std::vector<std::unique_ptr<EffectRun>> runs;
    if (effect.reading == Reading::EachSample) {
        runs.push_back(effect.start(sound.frames() * sound.channels(), rate, settings,
                                    measured.empty() ? nullptr : &measured[0]));
        return runs;
    }
    auto draws = std::make_shared<std::vector<int>>();
    for (std::size_t c = 0; c < sound.channels(); ++c) {
        EffectSettings channel = settings;
        if (c == 0 && sound.channels() > 1)
            channel.randomInt = [draws, draw = settings.randomInt](int a, int b) {
                draws->push_back(draw(a, b));
                return draws->back();
            };
        else if (c > 0)
            channel.randomInt = [draws, next = std::size_t(0)](int, int) mutable {
                return (*draws)[next++];
            };
        runs.push_back(
            effect.start(sound.frames(), rate, channel, measured.empty() ? nullptr : &measured[c]));
    }
    return runs;
}

StepResult::StepResult(FrameSource& input, const EffectHandler& effect,
                       const EffectSettings& settings, std::vector<Measured> measured, double rate)
    : input_(input), effect_(effect), settings_(settings), measured_(std::move(measured)),
      rate_(rate), channels_(input.channels()), blockFrames_(blockFramesFor(input.channels())) {
    settings_.randomInt = [draws = draws_, draw = settings.randomInt](int a, int b) {
        if (draws->next == draws->values.size())
            draws->values.push_back(draw(a, b));
        return draws->values[draws->next++];
    };
    start();
    anyOrder_ =
        std::all_of(runs_.begin(), runs_.end(), [](const auto& run) { return run->anyOrder(); });
    // A run of all channels as one counts their samples.
    const bool asOne = runs_.size() == 1 && channels_ > 1;
    length_ = runs_[0]->length() / (asOne ? channels_ : 1);
    planar_.resize(runs_.size() > 1 ? blockFrames_ * channels_ : 0);
}

void StepResult::start() {
    runs_ = startRuns(effect_, settings_, input_, rate_, measured_);
    position_ = 0;
}

void StepResult::read(std::uint64_t from, double* out, std::size_t count) {
    if (anyOrder_) {
        position_ = from;
    } else if (from < position_) {
        draws_->next = 0;
        start();
        // A sound held whole is the same sound; a window or a block read is started again.
        if (effect_.reading != Reading::Anywhere)
            sources_.reset();
    }
    if (!sources_)
        sources_ =
            std::make_unique<ChannelSources>(effect_.reading, *runs_[0], input_, blockFrames_);
    while (position_ < from) {
        const auto n = std::size_t(std::min<std::uint64_t>(blockFrames_, from - position_));
        passedOver_.resize(blockFrames_ * channels_);
        make(passedOver_.data(), n);
    }
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(blockFrames_, count - done);
        make(out + done * channels_, n);
        done += n;
    }
}

void StepResult::make(double* out, std::size_t count) {
    if (runs_.size() == 1) {
        runs_[0]->flow(std::size_t(position_) * channels_, count * channels_, out, (*sources_)[0]);
    } else {
        for (std::size_t c = 0; c < channels_; ++c)
            runs_[c]->flow(std::size_t(position_), count, planar_.data() + c * blockFrames_,
                           (*sources_)[c]);
        for (std::size_t c = 0; c < channels_; ++c) {
            const double* from = planar_.data() + c * blockFrames_;
            double* to = out + c;
            for (std::size_t f = 0; f < count; ++f)
                to[f * channels_] = from[f];
        }
    }
    position_ += count;
}
