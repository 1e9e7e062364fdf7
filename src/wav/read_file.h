#pragma once

#include "wav/failures.h"
#include "wav/progress.h"
#include "wav/samples.h"

#include <sndfile.h>

#include <string>
#include <vector>

namespace wav {

struct ReadResult {
    Samples samples;
    SF_INFO info{};
    Failure error;                     // empty when the file was read
    std::vector<std::string> warnings; // a damaged file, a rate other than 44100 Hz
    bool ok() const { return error.empty(); }
};

// Reads a whole file: one value per frame, every frame it delivers and no other. When
// the file cannot be opened the result is empty, the info all zero and the error set.
// Throws std::bad_alloc when the frames cannot be held in memory; the file is closed by
// then. `progress`, when given, is told the part of the frames read (of those the header
// claims, where it claims any).
ReadResult readFile(const std::string& path, const Progress& progress = {});

} // namespace wav
