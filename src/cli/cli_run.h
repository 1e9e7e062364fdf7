#pragma once

#include "cli/cli_args.h"

#include <cstddef>
#include <ostream>
#include <string>

// Files are read and written a block at a time: memory stays small whatever their
// length.
constexpr std::size_t kBlockFrames = 1 << 16;

// Runs a parsed command; returns the exit status (0 done, 1 a file could not be read or
// written).
int runCli(const CliCommand& command, std::ostream& out, std::ostream& err);

// A text with its control characters escaped (\xHH), as messages show file names.
std::string printable(const std::string& text);
// Whether warnings are left out (--quiet).
void setQuiet(bool quiet);
// One warning line on `err`, unless quiet.
void warn(std::ostream& err, const std::string& warning);

// One line on `err` naming the file and the reason; returns the exit status 1.
int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why);
