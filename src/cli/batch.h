#pragma once

#include "base/exit_status.h"
#include "cli/cli_args.h"

#include <ostream>

// apply --out-dir DIR IN...: each input's result in DIR under the input's name, several
// files at once (each in a process of its own), a progress line on a terminal, and a
// summary line at the end. A file that fails does not stop the others; the status is 1
// when any failed, 2 when the plan itself is wrong (two inputs of one name, a result
// that would replace an input). DIR and its missing parents are made once the plan
// holds. With --no-clobber a result that exists is skipped and counted; with --json each
// input's line goes to `out`.
ExitStatus applyBatch(const CliCommand& command, std::ostream& out, std::ostream& err);
