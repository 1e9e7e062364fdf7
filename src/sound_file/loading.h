#pragma once

#include "base/failures.h"
#include "base/progress.h"
#include "base/samples.h"

#include <sndfile.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace wavfx {

struct ReadResult {
    Samples samples;
    SF_INFO info{};
    Failure failure;                   // empty when the file was read
    std::vector<std::string> warnings; // a damaged file, a rate other than 44100 Hz
    bool ok() const { return failure.empty(); }
};

// Reads a whole file: one value per frame, every frame it delivers and no other. When
// the file cannot be opened the result is empty, the info all zero and the failure set.
// Throws std::bad_alloc when the frames cannot be held in memory; the file is closed by
// then. `progress`, when given, is told the part of the frames read (of those the header
// claims, where it claims any). `seen`, when given, is handed each stretch of samples as
// it is read, in order, while it is still in the cache (a pass over them all costs
// another trip through memory).
using SeenSamples = std::function<void(const double* samples, std::size_t count)>;
ReadResult loadSound(const std::string& path, const Progress& progress = {},
                     const SeenSamples& seen = {});

} // namespace wavfx
