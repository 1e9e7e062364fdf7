#include "engine/step_line.h"

#include "base/usable_cores.h"
#include "engine/measure_file.h"
#include "engine/spooled_frames.h"

Loudness loudnessOf(const StepInput& sound, const std::function<void(double)>& progress,
                    std::size_t lanes, bool keepBlocks) {
    const std::size_t channels = sound.frames->channels();
    LoudnessMeter meter(channels, unsigned(sound.rate), bs1770Channels(channels, sound.mask, false),
                        lanes, keepBlocks);
    readThrough(
        *sound.frames, [&](const double* frames, std::size_t count) { meter.add(frames, count); },
        progress);
    return meter.finish();
}

// The steps of a request: its effect, then those of `then`.
std::vector<ApplyStep> stepsOf(const ApplyRequest& request) {
    std::vector<ApplyStep> steps{{request.effect, request.settings}};
    steps.insert(steps.end(), request.then.begin(), request.then.end());
    return steps;
}

// The rate of a sound at `rate` after a step.
int rateAfter(const ApplyStep& step, int rate) {
    return step.effect->rateOf ? int(step.effect->rateOf(rate, step.settings)) : rate;
}

// How a sound is measured for an effect as it is first read: each channel for its own
// mean, all samples together for the levels of all channels (order does not change a
// level). Its loudness is measured in a pass of its own.
InputSoundOptions::Measuring measuringFor(Measure what) {
    using Measuring = InputSoundOptions::Measuring;
    return what == Measure::None || what == Measure::Loudness ? Measuring::None
           : what == Measure::Mean                            ? Measuring::MeanOfEach
                                                              : Measuring::LevelsTogether;
}

InputSoundOptions firstReading(const ApplyRequest& request, bool takeTheCount) {
    const EffectHandler& first = *request.effect;
    return {!request.asWindow, measuringFor(first.measuring(request.settings)), !request.asWindow,
            first.reading, takeTheCount};
}

// What the first step reads: the file itself.
StepInput firstInput(InputSound& sound, bool asWindow) {
    return {&sound, &sound, asWindow ? kSampleRateHz : sound.info().samplerate,
            asWindow ? std::nullopt : sound.channelMask()};
}

// What each channel's run is given of the whole sound: its own mean, the levels of all
// channels together, or their loudness; the levels are those of the finite samples but
// for the window's result, which keeps the window's arithmetic. `progress` is told how
// far a pass that reads the sound again is.
std::vector<Measured> measure(Measure what, const StepInput& sound, bool asWindow,
                              const std::function<void(double)>& progress) {
    const std::size_t channels = sound.frames->channels();
    if (what == Measure::None)
        return {};
    if (what == Measure::Loudness) {
        Measured loudness;
        loudness.loudness = loudnessOf(sound, progress, 0, true);
        return std::vector<Measured>(channels, loudness);
    }
    const auto summaries = [&] {
        if (sound.file)
            return sound.file->summaries(progress);
        const InputSoundOptions::Measuring measuring = measuringFor(what);
        return measureThrough(*sound.frames,
                              measuring == InputSoundOptions::Measuring::LevelsTogether, !asWindow,
                              figuresOf(measuring, !asWindow), progress);
    };
    if (what == Measure::Mean) {
        std::vector<Measured> each;
        for (const StatsSummary& summary : summaries())
            each.emplace_back(summary);
        return each;
    }
    Measured levels;
    const std::optional<double> highest =
        what == Measure::Highest && sound.file ? sound.file->highestOf16BitMono() : std::nullopt;
    if (highest)
        levels.highest = *highest;
    else
        levels = Measured(summaries().front());
    return std::vector<Measured>(channels, levels);
}

// Each made before what reads it, each gone after.
StepLine::~StepLine() {
    while (!made_.empty())
        made_.pop_back();
}

void StepLine::keep(const std::function<void(double)>& progress) {
    auto spool = std::make_unique<SpooledFrames>(*at_.frames, progress);
    stop();
    for (SpooledFrames* before : kept_)
        before->release();
    kept_.push_back(spool.get());
    at_.frames = spool.get();
    made_.push_back(std::move(spool));
}

const StepResult& StepLine::add(const ApplyStep& step, const std::vector<Measured>& measured,
                                bool asWindow) {
    const bool threads = wavfx::usableCores() > 1;
    // The file is decoded ahead too, for a first step that reads it forwards.
    if (threads && at_.file && step.effect->reading != Reading::Backwards)
        at_.frames = aheadOf(*at_.frames);
    auto result = std::make_unique<StepResult>(*at_.frames, *step.effect, step.settings, measured,
                                               double(at_.rate));
    const StepResult& added = *result;
    made_.push_back(std::move(result));
    at_ = {threads ? aheadOf(*made_.back()) : made_.back().get(), nullptr,
           asWindow ? kSampleRateHz : rateAfter(step, at_.rate), at_.mask};
    return added;
}

FrameSource* StepLine::aheadOf(FrameSource& source) {
    auto readAhead = std::make_unique<ReadAhead>(source);
    ahead_.push_back(readAhead.get());
    made_.push_back(std::move(readAhead));
    return made_.back().get();
}

void StepLine::stop() {
    // The last first: a thread is stopped only once nothing but it reads its source.
    for (auto reader = ahead_.rbegin(); reader != ahead_.rend(); ++reader)
        (*reader)->stop();
}

// Whether step k must have what it reads kept first: it reads backwards after another
// step, whose result cannot be read so.
bool keptFirst(const StepInput& at, const EffectHandler& effect, std::size_t k) {
    return k > 0 && effect.reading == Reading::Backwards && !at.frames->readsAnywhere();
}
