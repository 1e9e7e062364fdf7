#include "cli/measure_file.h"

#include "cli/block_size.h"
#include "stats/channel_summaries.h"

std::vector<StatsSummary> measureToEnd(wav::Reader& reader, wav::Reader::Layout layout,
                                       bool together) {
    ChannelSummaries summaries(
        layout == wav::Reader::Layout::Mixed ? 1 : std::size_t(reader.channels()), together);
    reader.readEach(
        kBlockFrames,
        [&summaries](const double* block, std::size_t count) { summaries.add(block, count); },
        layout);
    return summaries.each();
}
