#pragma once

#include "cli/cli_args.h"

#include <string>
#include <vector>

// Where apply --out-dir saves each input's result, and what would make that plan lose
// work.

// The last part of a path ("take.wav" of "a/b/take.wav/").
std::string baseName(const std::string& path);
// Each input's result: DIR/its name.
std::vector<std::string> batchOutputs(const CliCommand& command);
// Why the plan cannot run (standard input, two inputs of one name, a result over an
// input, an encoding a result's container cannot hold), or empty.
std::string planError(const CliCommand& command, const std::vector<std::string>& outputs);
