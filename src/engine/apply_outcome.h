#pragma once

#include "base/exit_status.h"
#include "effects/loudness_gain.h"
#include "engine/apply_request.h"
#include "metadata/metadata.h"

#include <sndfile.h>

#include <optional>
#include <string>
#include <vector>

// A normalization to a loudness: the sound's integrated loudness and true peak as
// measured, and the gain taken (none for a sound with no loudness, left as it is).
struct LoudnessChange {
    double integratedLufs;
    double truePeakDbtp;
    std::optional<LoudnessGain> gain;
    std::optional<ProgrammeLevel> album; // the album's level, which decided the gain
    double integratedLufsAfter;          // what the sound's blocks measure gained
};

// What became of one input applied: the result written, kept from before (--no-clobber)
// or the failure, with the warnings on the way.
struct ApplyOutcome {
    std::string input, output;
    std::optional<SF_INFO> written; // its frames, channels, rate and format
    std::vector<std::string> warnings;
    std::string failure; // "cannot read 'IN': why"; empty when none
    bool skipped = false;
    ExitStatus status = ExitStatus::Success;
    std::optional<LoudnessChange> loudness;  // normalize --lufs
    std::optional<wavfx::Metadata> metadata; // what the result says of its sound
    std::vector<std::string> steps;          // the effects of a chain, in order
    std::optional<std::size_t> loudnessStep; // the step (from 1) of `loudness` in a chain
    // Sets the failure ("cannot WHAT 'PATH': WHY") and its status.
    void fail(const char* what, const std::string& path, const std::string& why,
              ExitStatus exitStatus = ExitStatus::Failure);
};

// The outcome of `input` applied to `output` before anything is done: nothing written,
// no warning, no failure.
ApplyOutcome outcomeFor(const std::string& input, const std::string& output);
