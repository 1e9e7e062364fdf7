#include "engine/measure_file.h"

#include "engine/block_size.h"
#include "stats/channel_summaries.h"

std::vector<StatsSummary> measureToEnd(wavfx::Reader& reader, wavfx::Reader::Layout layout,
                                       bool together, bool finiteOnly, Figures figures,
                                       const std::function<void(std::uint64_t)>& framesRead) {
    const std::size_t width =
        layout == wavfx::Reader::Layout::Mixed ? 1 : std::size_t(reader.channels());
    ChannelSummaries summaries(width, together, finiteOnly, figures);
    std::uint64_t read = 0;
    reader.readEach(
        blockFramesFor(width),
        [&](const double* block, std::size_t count) {
            summaries.add(block, count);
            if (framesRead)
                framesRead(read += count);
        },
        layout);
    return summaries.each();
}

std::vector<StatsSummary> measureThrough(FrameSource& source, bool together, bool finiteOnly,
                                         Figures figures,
                                         const std::function<void(double)>& progress) {
    ChannelSummaries summaries(source.channels(), together, finiteOnly, figures);
    readThrough(
        source, [&](const double* frames, std::size_t count) { summaries.add(frames, count); },
        progress);
    return summaries.each();
}

MixedAndEach measureMixedAndEach(wavfx::Reader& reader) {
    const auto channels = std::size_t(reader.channels());
    ChannelSummaries each(channels);
    StatsSummary mixed;
    std::vector<double> mixedBlock(blockFramesFor(channels));
    reader.readEach(
        mixedBlock.size(),
        [&](const double* block, std::size_t count) {
            wavfx::mixFrames(block, count, channels, mixedBlock.data());
            mixed.add(mixedBlock.data(), count);
            each.add(block, count);
        },
        wavfx::Reader::Layout::Interleaved);
    return {mixed, each.each()};
}
