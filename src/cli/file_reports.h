#pragma once

#include "base/exit_status.h"
#include "cli/cli_args.h"

#include <ostream>

// info and stats: each file's report in argument order, under a heading when there are
// several (as head and tail show them), one JSON object a line with --json. A file that
// cannot be read does not stop the others; returns 1 when any could not, else 0.
ExitStatus reportFiles(const CliCommand& command, std::ostream& out, std::ostream& err);
