#pragma once

#include "cli/cli_args.h"
#include "engine/apply_outcome.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sndfile.h>

// Whether OUT is left as it is: --no-clobber and something of that name exists.
bool keptByNoClobber(const CliCommand& command, const std::string& output);
// The report of an input skipped by --no-clobber.
ApplyOutcome skippedReport(const std::string& input, const std::string& output);

// Tells a report: its warnings and failure on `err`, one line each, and with --json its
// JSON line on `out`, written whole in one go so that lines of jobs do not mix. Returns
// its exit status.
ExitStatus tellReport(const CliCommand& command, const ApplyOutcome& report, std::ostream& out,
                      std::ostream& err);
