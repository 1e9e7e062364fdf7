#pragma once

#include "cli/cli_args.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sndfile.h>

// What became of one input applied: the result written, kept from before (--no-clobber)
// or the failure, with the warnings on the way.
struct ApplyReport {
    std::string input, output;
    std::optional<SF_INFO> written; // its frames, channels, rate and format
    std::vector<std::string> warnings;
    std::string error; // "cannot read 'IN': why"; empty when none
    bool skipped = false;
    int status = 0; // the exit status: 0, 1 for a failed file, 2 for a refused request

    // Sets the failure and its status; returns the status.
    int fail(const char* what, const std::string& path, const std::string& why, int status = 1);
};

// Whether OUT is left as it is: --no-clobber and something of that name exists.
bool keptByNoClobber(const CliCommand& command, const std::string& output);
// The report of an input skipped by --no-clobber.
ApplyReport skippedReport(const std::string& input, const std::string& output);

// Tells a report: its warnings and failure on `err`, one line each, and with --json its
// JSON line on `out`, written whole in one go so that lines of jobs do not mix. Returns
// its exit status.
int tellReport(const CliCommand& command, const ApplyReport& report, std::ostream& out,
               std::ostream& err);
