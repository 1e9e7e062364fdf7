#pragma once

#include "base/exit_status.h"
#include "cli/cli_args.h"

#include <ostream>

// wavfx-cli tag: measures each file and writes its ReplayGain 2.0 loudness tags in place
// (see level_tag_writing.h), touching no sample; with --album, the album's too, all the
// files measured as one programme. The files are measured `jobs` at a time; one that
// cannot be read, measured or tagged is one line on `err` and the others are still
// tagged (with --album, nothing is written then). Each file's tags are reported as
// `info` shows tags, or as a JSON line.
ExitStatus tagFiles(const CliCommand& command, std::ostream& out, std::ostream& err);
