#include "stats/file_loudness.h"

#include <algorithm>
#include <optional>
#include <vector>

Loudness fileLoudness(wavfx::Reader& reader, bool dualMono, std::size_t lanes, bool keepBlocks,
                      const std::function<void(double)>& progress, bool alone) {
    const auto channels = std::size_t(reader.channels());
    LoudnessMeter meter(channels, unsigned(reader.info().samplerate),
                        bs1770Channels(channels, reader.channelMask(), dualMono), lanes, keepBlocks,
                        alone);
    std::vector<double> block(std::max<std::size_t>(1, 65536 / channels) * channels);
    const std::optional<std::uint64_t> claimed = reader.claimedFrames();
    std::uint64_t read = 0;
    while (const std::size_t got = reader.read(block.data(), block.size() / channels,
                                               wavfx::Reader::Layout::Interleaved)) {
        meter.add(block.data(), got);
        read += got;
        if (progress && claimed && *claimed > 0)
            progress(std::min(1.0, double(read) / double(*claimed)));
    }
    return meter.finish();
}
