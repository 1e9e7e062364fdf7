#pragma once

#include "cli/cli_args.h"

#include <ostream>

// Runs a parsed command; returns the exit status (0 done, 1 a file could not be read or
// written).
int runCli(const CliCommand& command, std::ostream& out, std::ostream& err);

// One line on `err` naming the file and the reason; returns the exit status 1.
int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why);
