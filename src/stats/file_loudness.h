#pragma once

#include "sound_file/reader.h"
#include "stats/loudness.h"

#include <functional>

// How a file's frames are measured for their loudness.
struct LoudnessReading {
    bool dualMono = false;   // one channel counts as the two of a mono programme
    bool asWindow = false;   // the channels mixed, at the window's rate, as the window hears them
    bool keepBlocks = false; // the figures keep the sound's block energies
    bool alone = false;      // on the caller's thread alone: other files are measured meanwhile
    // Told the part read of the frames the header claims, where it claims a count.
    std::function<void(double)> progress;
};

// The loudness of the frames a file delivers, read through from where its reader
// stands, its channels weighed by its mask or its count (see bs1770Channels). Throws
// CannotMeasure for a rate or channel count libebur128 refuses.
Loudness fileLoudness(wavfx::Reader& reader, const LoudnessReading& reading);
