#pragma once

#include "engine/apply_outcome.h"
#include "engine/apply_request.h"

#include <string>

// Applies the request's effect, then each step of `then` to the one before's result, and
// writes only the last result, in the input's format as every result is. Each step but
// the last writes its result as 64-bit floats to a file of the temporary folder, which
// the next step reads and measures as its input, so that the chain gives the bits of its
// steps run one at a time through such files; the metadata moves from step to step in
// memory, as each step leaves it true. A single effect is streamApply's alone.
ApplyOutcome applySteps(const ApplyRequest& request, const std::string& input,
                        const std::string& output, const ApplyWatch& watch = {});
