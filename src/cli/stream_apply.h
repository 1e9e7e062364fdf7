#pragma once

#include "cli/apply_report.h"
#include "cli/cli_args.h"

#include <functional>
#include <string>

// What a caller is told while a result is made, each when given.
struct ApplyWatch {
    // The part of the result written, after each block.
    std::function<void(double)> progress;
    // The name the result is written under until it is complete, before that file is
    // made (again, should a file have the name drawn).
    std::function<void(const std::string&)> partialFile;
};

// Applies the command's effect from IN to OUT a block at a time, feeding its run from
// the file the way it reads: forwards through a window that slides along the file,
// backwards a block at a time, or, for an effect that reads anywhere, from the whole
// sound in memory. The result is never held whole, and its bits are those of the
// window's effect on the samples as read.
// The report's status is 0, 1 when a file cannot be read or written, or holds more frames
// than memory could (which the window would refuse to open), or 2 when OUT's container
// cannot hold the encoding asked for.
ApplyReport streamApply(const CliCommand& command, const std::string& input,
                        const std::string& output, const ApplyWatch& watch = {});

// Why the command's result cannot be written under `output`'s name, before anything is
// read: an extension that names no container that is written, or, with --as-window, one
// that names another container than WAV. Empty when it can.
std::string outputNameRefusal(const CliCommand& command, const std::string& output);
