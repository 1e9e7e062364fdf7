#pragma once

#include "base/exit_status.h"
#include "cli/cli_args.h"

#include <ostream>

// apply IN OUT: one file, with a progress line on a terminal when it takes a while; with
// --json, its line on `out`.
ExitStatus applyOne(const CliCommand& command, std::ostream& out, std::ostream& err);
