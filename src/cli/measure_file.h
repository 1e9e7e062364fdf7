#pragma once

#include "stats/stats_summary.h"
#include "wav/reader.h"

// The statistics summary of every frame a reader delivers from where it stands to its
// end, read a block at a time.
StatsSummary measureToEnd(wav::Reader& reader);
