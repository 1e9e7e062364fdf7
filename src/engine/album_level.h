#pragma once

#include "base/failures.h"
#include "engine/apply_request.h"
#include "stats/loudness.h"

#include <string>
#include <vector>

// The level of several files as one album (the album gain of ReplayGain tools), as the
// request's step `step` (from 0, a normalization to a loudness) reads them: each file read
// through, with the steps before it applied, and measured, `threads` at a time; its
// integrated loudness gated over every 400 ms block of every file, its true peak the
// highest of theirs. With the request's asWindow, each file as the window takes it, its
// channels mixed, at the window's rate. Fails with the line of the first file that cannot
// be read or measured.
wavfx::Made<ProgrammeLevel> albumLevel(const std::vector<std::string>& inputs,
                                       const ApplyRequest& request, std::size_t step,
                                       unsigned threads);

// The step (from 0) of the request that normalizes to a loudness, the first that does; 0
// where none does.
std::size_t loudnessStep(const ApplyRequest& request);
