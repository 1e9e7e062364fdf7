#pragma once

#include "engine/frame_source.h"
#include "sound_file/reader.h"
#include "stats/channel_summaries.h"
#include "stats/stats_summary.h"

#include <cstdint>
#include <functional>
#include <vector>

// The statistics summaries of every frame a reader delivers from where it stands to its
// end, read a block at a time: one of the mixed frames, or of the interleaved frames one
// of each channel, or one of all their samples `together`, of the finite ones alone with
// `finiteOnly`, the `figures` asked for (see ChannelSummaries).
// `framesRead`, when given, is told the frames read so far after each block.
std::vector<StatsSummary> measureToEnd(wavfx::Reader& reader,
                                       wavfx::Reader::Layout layout = wavfx::Reader::Layout::Mixed,
                                       bool together = false, bool finiteOnly = false,
                                       Figures figures = Figures::All,
                                       const std::function<void(std::uint64_t)>& framesRead = {});

// The same of every frame of a source, read from its start: `progress`, when given, is
// told the part read after each block.
std::vector<StatsSummary> measureThrough(FrameSource& source, bool together, bool finiteOnly,
                                         Figures figures,
                                         const std::function<void(double)>& progress = {});

// The summary of every frame a reader delivers from where it stands, mixed as the window
// hears them, and of each channel's samples alone, in one pass.
struct MixedAndEach {
    StatsSummary mixed;
    std::vector<StatsSummary> each;
};
MixedAndEach measureMixedAndEach(wavfx::Reader& reader);
