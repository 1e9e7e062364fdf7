#pragma once

#include "sound_file/reader.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

// `wavfx-cli loudness`: a file's loudness as EBU R 128 measures it, read through, in text
// or as one JSON line. Its warnings go to `err`: those of what was read, as for stats, and
// why a figure could not be measured.
// Returns false, its line on `err`, for a sound libebur128 cannot measure. `atOnce`:
// other files are measured meanwhile, and this one on the caller's thread alone.
// `progress` as LoudnessReading takes it.
bool reportLoudness(const std::string& file, wavfx::Reader& reader, bool json, bool dualMono,
                    std::ostream& out, std::ostream& err, bool atOnce = false,
                    const std::function<void(double)>& progress = {});
