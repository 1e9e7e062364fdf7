#include "cli/stream_apply.h"

#include "cli/cli_run.h"

#include "effects/effects.h"
#include "stats/stats_summary.h"
#include "wav/wav_file.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// What the level effects do to each sample, from their measure of the whole sound: an
// offset to subtract or a gain; neither for a sound left unchanged.
struct SampleMap {
    std::optional<double> offset;
    std::optional<double> gain;
    void apply(double* x, std::size_t count) const {
        if (offset)
            for (std::size_t i = 0; i < count; ++i)
                x[i] = x[i] - *offset;
        else if (gain)
            for (std::size_t i = 0; i < count; ++i)
                x[i] = x[i] * *gain;
    }
};

SampleMap measure(const CliCommand& command, const StatsSummary& s) {
    if (command.effect == "remove-dc")
        return {s.dcOffset(), std::nullopt};
    if (command.effect == "normalize")
        return {std::nullopt, normalizeGain(s.peakdB(), command.normalizeDb)};
    return {std::nullopt, amplifyGain(s.highest, command.amplifyPeak)};
}

// The last block of the sound first, each block reversed.
bool writeReversed(wav::Reader& reader, std::uint64_t frames, wav::Writer& writer,
                   std::vector<double>& block) {
    for (std::uint64_t end = frames; end > 0;) {
        const auto length = std::size_t(std::min<std::uint64_t>(end, block.size()));
        const std::uint64_t start = end - length;
        const std::size_t got = reader.seek(start) ? reader.read(block.data(), length) : 0;
        std::fill(block.begin() + std::ptrdiff_t(got), block.begin() + std::ptrdiff_t(length), 0.0);
        std::reverse(block.begin(), block.begin() + std::ptrdiff_t(length));
        if (!writer.write(block.data(), length))
            return false;
        end = start;
    }
    return true;
}

} // namespace

bool streams(const std::string& effect) {
    return effect == "remove-dc" || effect == "normalize" || effect == "amplify" ||
           effect == "reverse";
}

int streamApply(const CliCommand& command, std::ostream& err) {
    wav::Reader reader(command.input);
    if (!reader.ok())
        return cannot(err, "read", command.input, reader.error());
    const auto frames = std::uint64_t(std::max<sf_count_t>(reader.info().frames, 0));
    std::vector<double> block(std::size_t(std::min<std::uint64_t>(frames, kBlockFrames)));

    wav::Writer writer(command.output, frames);
    bool written = true;
    if (command.effect == "reverse") {
        written = writeReversed(reader, frames, writer, block);
    } else {
        const StatsSummary summary = summarizeFile(reader);
        wav::Reader again(command.input);
        if (!again.ok())
            return cannot(err, "read", command.input, again.error());
        const SampleMap map = measure(command, summary);
        wav::FrameStream second(again);
        while (written) {
            const std::size_t count = second.next(block.data(), block.size());
            if (count == 0)
                break;
            map.apply(block.data(), count);
            written = writer.write(block.data(), count);
        }
    }
    const std::string error = written ? writer.commit() : writer.error();
    if (!error.empty())
        return cannot(err, "write", command.output, error);
    return 0;
}
