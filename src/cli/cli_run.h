#pragma once

#include "cli/cli_args.h"

#include <ostream>

// Runs a parsed command; returns the exit status (0 done, 1 a file could not be read or
// written).
int runCli(const CliCommand& command, std::ostream& out, std::ostream& err);
