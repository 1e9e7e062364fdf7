#include "cli/stream_apply.h"

#include "cli/cli_run.h"
#include "cli/sliding_window.h"

#include "effects/effects.h"
#include "stats/stats_summary.h"
#include "wav/wav_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Echo keeps the window this many blocks ahead of the delays it reads behind, so the
// delays are moved to the window's start rarely.
constexpr std::size_t kWindowBlocks = 16;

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

// Writes the result a block at a time as `produce(block, from, count)` fills it; stops
// at the first failure, which the writer keeps.
template <class Produce>
void writeBlocks(wav::Writer& writer, std::uint64_t length, Produce produce) {
    std::vector<double> block(std::size_t(std::min<std::uint64_t>(length, kBlockFrames)));
    for (std::uint64_t from = 0; from < length; from += block.size()) {
        const auto count = std::size_t(std::min<std::uint64_t>(length - from, block.size()));
        produce(block.data(), std::size_t(from), count);
        if (!writer.write(block.data(), count))
            return;
    }
}

// The level effects: measure the whole sound in a first pass, map it in a second.
void writeMapped(const CliCommand& command, wav::Reader& reader, wav::Writer& writer) {
    const SampleMap map = measure(command, summarizeFile(reader));
    wav::Reader again(command.input);
    if (!again.ok())
        throw std::runtime_error(again.error());
    wav::FrameStream frames(again);
    writeBlocks(writer, frames.frames(), [&](double* y, std::size_t, std::size_t count) {
        frames.next(y, count);
        map.apply(y, count);
    });
}

// The last block of the sound first, each block reversed.
void writeReversed(wav::Reader& reader, std::uint64_t frames, wav::Writer& writer) {
    writeBlocks(writer, frames, [&](double* y, std::size_t from, std::size_t count) {
        const std::uint64_t start = frames - from - count;
        const std::size_t got = reader.seek(start) ? reader.read(y, count) : 0;
        std::fill(y + got, y + count, 0.0);
        std::reverse(y, y + count);
    });
}

void writeEcho(const CliCommand& command, std::uint64_t frames, wav::Writer& writer) {
    const EchoMix mix(std::size_t(frames), command.echo);
    SlidingWindow window(command.input, mix.reach() + kWindowBlocks * kBlockFrames);
    if (!window.ok())
        throw std::runtime_error(window.error());
    writeBlocks(writer, mix.length(), [&](double* y, std::size_t from, std::size_t count) {
        const std::size_t soundTo = std::min(from + count, std::size_t(frames));
        const std::size_t soundFrom = std::min(from - std::min(from, mix.reach()), soundTo);
        mix.mix(from, from + count, y, window.cover(soundFrom, soundTo));
    });
}

void writeSpeed(const CliCommand& command, std::uint64_t frames, wav::Writer& writer) {
    const auto n = std::size_t(frames);
    SlidingWindow window(command.input, kBlockFrames);
    if (!window.ok())
        throw std::runtime_error(window.error());
    SpeedSteps steps(n, command.speedRate, n > 0 ? window.cover(0, 1).data[0] : 0.0);
    const auto fetch = [&](std::size_t k) { return window.cover(k, std::min(k + 2, n)); };
    writeBlocks(writer, steps.length(),
                [&](double* y, std::size_t, std::size_t count) { steps.next(y, count, fetch); });
}

// The length of the effect's result; throws std::bad_alloc when it cannot be held.
std::uint64_t resultLength(const CliCommand& command, std::uint64_t frames) {
    if (command.effect == "echo")
        return EchoMix(std::size_t(frames), command.echo).length();
    if (command.effect == "speed")
        return SpeedSteps(std::size_t(frames), command.speedRate, 0.0).length();
    return frames;
}

} // namespace

bool streams(const std::string& effect) { return effect != "snips"; }

int streamApply(const CliCommand& command, std::ostream& err) {
    wav::Reader reader(command.input);
    if (!reader.ok())
        return cannot(err, "read", command.input, reader.error());
    const std::uint64_t frames = reader.frames();
    try {
        // What the window could not open, the CLI does not stream either: a damaged
        // header's claim would otherwise become gigabytes of silence on disk.
        if (!wav::fitsInMemory(frames))
            throw std::bad_array_new_length();
        const std::uint64_t length = resultLength(command, frames);
        if (!wav::fitsInMemory(length))
            throw std::bad_array_new_length();

        wav::Writer writer(command.output, length);
        if (command.effect == "reverse")
            writeReversed(reader, frames, writer);
        else if (command.effect == "echo")
            writeEcho(command, frames, writer);
        else if (command.effect == "speed")
            writeSpeed(command, frames, writer);
        else
            writeMapped(command, reader, writer);
        const std::string error = writer.commit();
        if (!error.empty())
            return cannot(err, "write", command.output, error);
    } catch (const std::bad_alloc&) {
        return cannot(err, "process", command.input, "its samples do not fit in memory");
    } catch (const std::runtime_error& e) {
        return cannot(err, "read", command.input, e.what());
    }
    return 0;
}
