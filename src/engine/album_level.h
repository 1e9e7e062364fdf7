#pragma once

#include "base/failures.h"
#include "stats/loudness.h"

#include <string>
#include <vector>

// The level of several files as one album (the album gain of ReplayGain tools): each
// read through and measured, `threads` at a time; its integrated loudness gated over
// every 400 ms block of every file, its true peak the highest of theirs. `asWindow`:
// each file as the window takes it, its channels mixed, at the window's rate. Fails with
// the line of the first file that cannot be read or measured.
wavfx::Made<ProgrammeLevel> albumLevel(const std::vector<std::string>& inputs, bool asWindow,
                                       unsigned threads);
