#pragma once

#include "base/exit_status.h"
#include "cli/cli_args.h"

#include <ostream>

// Runs a parsed command; returns the exit status: 0 done (warnings and files kept by -n
// included), 1 a file could not be read or written or a report could not be written, 2 a
// usage error found once the files are looked at (a batch that would replace one of its
// inputs, an encoding OUT's container cannot hold). A signal that ends the run ends the
// process itself, with 128 plus the signal's number (signals.h).
ExitStatus runCli(const CliCommand& command, std::ostream& out, std::ostream& err);
