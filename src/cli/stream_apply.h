#pragma once

#include "cli/cli_args.h"

#include <ostream>

// Remove DC, Normalize, Amplify and Reverse keep the length and need no more than one
// measure of the whole sound, so the CLI streams them from IN to OUT a block at a time
// and never holds the sound: the same bits as reading it whole and applying the effect.
bool streams(const std::string& effect);
// Returns the exit status (0, or 1 when a file cannot be read or written).
int streamApply(const CliCommand& command, std::ostream& err);
