#pragma once

#include "cli/cli_args.h"

#include <ostream>

// Every effect but Random snips reads the sound in order, or close to it (Reverse reads
// it backwards, Echo a few delays behind, Change speed a sample ahead), so the CLI
// streams them from IN to OUT a block at a time and never holds the sound: the same bits
// as reading it whole and applying the effect.
bool streams(const std::string& effect);
// Returns the exit status (0, or 1 when a file cannot be read or written, or holds more
// frames than memory could, which the window would refuse to open).
int streamApply(const CliCommand& command, std::ostream& err);
