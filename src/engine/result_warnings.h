#pragma once

#include "engine/apply_outcome.h"
#include "engine/apply_request.h"
#include "engine/input_sound.h"
#include "metadata/metadata.h"
#include "sound_file/writer.h"

#include <sndfile.h>

#include <string>
#include <vector>

// The warnings of a result, each a line that names what it is about.

// What a step's warnings call the sound it read: the input, or the result of the steps
// before it.
std::string nameOfStepInput(const std::string& input, const std::vector<ApplyStep>& steps,
                            std::size_t k);

// The warnings a step gives of its result: cue points it gives no place, a loudness it
// could not reach or found none of.
struct StepWarnings {
    std::vector<std::string> cues, loudness;
};

// A step's cue points given no place in its result (none: no warning).
void cueWarning(const std::string& output, const EffectHandler& effect, std::size_t n,
                StepWarnings& warnings);

// A normalization to a loudness that found none, or that its ceiling held back.
void loudnessWarning(const std::string& read, const std::string& output,
                     const EffectSettings& settings, const LoudnessChange& change,
                     StepWarnings& warnings);

// The warnings of a result written: samples that are not finite numbers, cue points and
// tags the result could not keep, loudness not reached, samples clipped to an integer range.
void resultWarnings(const ApplyRequest& request, const std::string& input,
                    const std::string& output, InputSound& sound, const SF_INFO& format,
                    const wavfx::Metadata& metadata, const wavfx::Writer& writer,
                    const StepWarnings& steps, std::vector<std::string>& warnings);
