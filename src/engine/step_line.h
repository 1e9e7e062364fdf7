#pragma once

#include "effects/effect.h"
#include "engine/apply_request.h"
#include "engine/frame_source.h"
#include "engine/input_sound.h"
#include "engine/read_ahead.h"
#include "engine/spooled_frames.h"
#include "engine/step_result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The sounds the steps of a request read, one after another, and what each measures of
// its own.

// The steps of a request: its effect, then those of `then`.
std::vector<ApplyStep> stepsOf(const ApplyRequest& request);

// The rate of a sound at `rate` after a step.
int rateAfter(const ApplyStep& step, int rate);

// How a sound is measured for an effect as it is first read: each channel for its own
// mean, all samples together for the levels of all channels (order does not change a
// level). Its loudness is measured in a pass of its own.
InputSoundOptions::Measuring measuringFor(Measure what);

// The sound a step of a chain reads: its frames, their rate as a file gives it (the
// window's for the window's result, whose one channel is its mix) and their channels'
// speaker positions where they are known. `file` is the input file itself, for the first
// step, which it measures faster than a read through would.
struct StepInput {
    FrameSource* frames;
    InputSound* file;
    int rate;
    std::optional<std::uint32_t> mask;
};

// How the file is read for the request's first step: the levels it measures are those of
// the finite samples, but for the window's result, which keeps the window's arithmetic.
InputSoundOptions firstReading(const ApplyRequest& request, bool takeTheCount);

// What the first step reads: the file itself (its mask none for the window's mix).
StepInput firstInput(InputSound& sound, bool asWindow);

// The loudness of all channels together, read through once more, the channels weighed
// by the mask where it is known; `lanes` and `keepBlocks` as LoudnessMeter takes them.
Loudness loudnessOf(const StepInput& sound, const std::function<void(double)>& progress = {},
                    std::size_t lanes = 0, bool keepBlocks = false);

// What each channel's run is given of the whole sound: its own mean, the levels of all
// channels together, or their loudness; the levels are those of the finite samples but
// for the window's result, which keeps the window's arithmetic. `progress` is told how
// far a pass that reads the sound again is.
std::vector<Measured> measure(Measure what, const StepInput& sound, bool asWindow,
                              const std::function<void(double)>& progress);

// The sounds of a chain's steps, each the result of the one before as it is made, and
// what the next step reads. Where more than one core is there to run them, each result
// is made ahead on a thread of its own as the next step reads it.
class StepLine {
  public:
    explicit StepLine(StepInput input) : at_(input) {}
    StepLine(const StepLine&) = delete;
    StepLine& operator=(const StepLine&) = delete;
    ~StepLine();

    // What the next step reads.
    const StepInput& at() const { return at_; }
    // Keeps what the next step reads, read through once (`progress` told how far); the
    // steps after it read that spool or what follows it, so the spools kept before it
    // and the threads that read ahead into it are let go.
    void keep(const std::function<void(double)>& progress);
    // Adds a step's result, given what it measured of its input, which the next step reads.
    const StepResult& add(const ApplyStep& step, const std::vector<Measured>& measured,
                          bool asWindow);
    // Ends the threads that read ahead, once the last frame is read or the write failed:
    // what they read is the reader's own again.
    void stop();

  private:
    // A source read ahead on a thread of its own.
    FrameSource* aheadOf(FrameSource& source);

    std::vector<std::unique_ptr<FrameSource>> made_;
    std::vector<ReadAhead*> ahead_;
    std::vector<SpooledFrames*> kept_; // the spools, the last the one read now
    StepInput at_;
};

// Whether step k must have what it reads kept first: it reads backwards after another
// step, whose result cannot be read so.
bool keptFirst(const StepInput& at, const EffectHandler& effect, std::size_t k);
