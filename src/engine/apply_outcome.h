#pragma once

#include "base/exit_status.h"

#include <sndfile.h>

#include <optional>
#include <string>
#include <vector>

// What became of one input applied: the result written, kept from before (--no-clobber)
// or the failure, with the warnings on the way.
struct ApplyOutcome {
    std::string input, output;
    std::optional<SF_INFO> written; // its frames, channels, rate and format
    std::vector<std::string> warnings;
    std::string failure; // "cannot read 'IN': why"; empty when none
    bool skipped = false;
    ExitStatus status = ExitStatus::Success;
    // Sets the failure ("cannot WHAT 'PATH': WHY") and its status.
    void fail(const char* what, const std::string& path, const std::string& why,
              ExitStatus exitStatus = ExitStatus::Failure);
};
