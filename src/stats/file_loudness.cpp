#include "stats/file_loudness.h"

#include "base/samples.h"

#include <algorithm>
#include <optional>
#include <vector>

Loudness fileLoudness(wavfx::Reader& reader, const LoudnessReading& reading) {
    const auto channels = reading.asWindow ? std::size_t(1) : std::size_t(reader.channels());
    const auto layout =
        reading.asWindow ? wavfx::Reader::Layout::Mixed : wavfx::Reader::Layout::Interleaved;
    LoudnessMeter meter(
        channels, reading.asWindow ? kSampleRateHz : unsigned(reader.info().samplerate),
        bs1770Channels(channels, reading.asWindow ? std::nullopt : reader.channelMask(),
                       reading.dualMono),
        0, reading.keepBlocks, reading.alone);
    std::vector<double> block(std::max<std::size_t>(1, 65536 / channels) * channels);
    const std::optional<std::uint64_t> claimed = reader.claimedFrames();
    std::uint64_t read = 0;
    while (const std::size_t got = reader.read(block.data(), block.size() / channels, layout)) {
        meter.add(block.data(), got);
        read += got;
        if (reading.progress && claimed && *claimed > 0)
            reading.progress(std::min(1.0, double(read) / double(*claimed)));
    }
    return meter.finish();
}
