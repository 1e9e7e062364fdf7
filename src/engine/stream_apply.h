#pragma once

#include "base/failures.h"
#include "engine/apply_outcome.h"
#include "engine/apply_request.h"
#include "stats/loudness.h"

#include <string>

// Applies the request's effect from IN to OUT a block at a time, feeding its run from
// the file the way it reads: forwards through a window that slides along the file,
// backwards a block at a time, or, for an effect that reads anywhere, from the whole
// sound in memory. The result is never held whole, and its bits are those of the
// window's effect on the samples as read.
// The steps of `then` each run on the result of the one before as it is made, in doubles
// (StepResult): a step that measures its input has the steps before it made again for
// it, and one that reads backwards has the result before it kept first, in a temporary
// file without a name. Only the last result is written, in the input's format, with the
// metadata each step left true: the bits of the steps run one at a time through files of
// 64-bit floats.
// The outcome's status is Failure when a file cannot be read or written, or holds more
// frames than memory could (which the window would refuse to open), or Usage when OUT's
// container cannot hold the encoding asked for.
ApplyOutcome streamApply(const ApplyRequest& request, const std::string& input,
                         const std::string& output, const ApplyWatch& watch = {});

// Why the request's result cannot be written under `output`'s name, before anything is
// read: an extension that names no container that is written, or, with asWindow, one
// that names another container than WAV. Empty when it can.
wavfx::Failure outputNameRefusal(const ApplyRequest& request, const std::string& output);

// The loudness, its 400 ms blocks kept, of what step `step` (from 0) of the request reads
// of `input`: the input with the steps before it applied, as the apply makes it. The
// reason, as a line, where it cannot be read or measured.
wavfx::Made<Loudness> loudnessBeforeStep(const ApplyRequest& request, std::size_t step,
                                         const std::string& input);
