#pragma once

#include "sound_file/reader.h"
#include "stats/loudness.h"

#include <cstddef>
#include <functional>

// The loudness of the frames a file delivers, read through from where its reader
// stands, its channels weighed by its mask or its count (see bs1770Channels); `lanes`,
// `keepBlocks` and `alone` as LoudnessMeter takes them. `progress`, where given, is told the
// part read of the frames the header claims, where it claims a count. Throws
// CannotMeasure for a rate or channel count libebur128 refuses.
Loudness fileLoudness(wavfx::Reader& reader, bool dualMono, std::size_t lanes = 0,
                      bool keepBlocks = false, const std::function<void(double)>& progress = {},
                      bool alone = false);
