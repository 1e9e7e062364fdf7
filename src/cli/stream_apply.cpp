#include "cli/stream_apply.h"

#include "cli/cli_run.h"
#include "cli/sliding_window.h"

#include "wav/wav_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A forwards window this many blocks wider than the run reaches back, so that what it
// reaches back for is moved to the window's start rarely.
constexpr std::size_t kWindowBlocks = 16;

// A file read backwards, a block at a time, by seeking to each block.
class BackwardsFile : public SoundSource {
  public:
    explicit BackwardsFile(wav::Reader& reader) : reader_(reader), block_(kBlockFrames) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        const std::size_t count = to - from;
        const std::size_t got = reader_.seek(from) ? reader_.read(block_.data(), count) : 0;
        std::fill(block_.begin() + std::ptrdiff_t(got), block_.begin() + std::ptrdiff_t(count),
                  0.0);
        return {block_.data(), from, to};
    }

  private:
    wav::Reader& reader_;
    std::vector<double> block_;
};

// The file as the run reads it. `reader` is open on the file and has not been read.
std::unique_ptr<SoundSource> sourceFor(const CliCommand& command, const EffectRun& run,
                                       wav::Reader& reader, Samples& whole) {
    const std::uint64_t frames = reader.frames();
    switch (command.effect->reading) {
    case Reading::Backwards:
        return std::make_unique<BackwardsFile>(reader);
    case Reading::Anywhere: {
        wav::ReadResult read = wav::readFile(command.input);
        if (!read.ok())
            throw std::runtime_error(read.error);
        if (read.samples.size() != frames)
            throw std::runtime_error("the file changed while it was read");
        whole = std::move(read.samples);
        return std::make_unique<MemorySource>(whole);
    }
    case Reading::Forwards:
        break;
    }
    const std::size_t blocks = run.reach() > 0 ? kWindowBlocks : 1;
    auto window =
        std::make_unique<SlidingWindow>(command.input, run.reach() + blocks * kBlockFrames);
    if (!window->ok())
        throw std::runtime_error(window->error());
    return window;
}

} // namespace

int streamApply(const CliCommand& command, std::ostream& err) {
    const EffectHandler& effect = *command.effect;
    wav::Reader reader(command.input);
    if (!reader.ok())
        return cannot(err, "read", command.input, reader.error());
    const std::uint64_t frames = reader.frames();
    try {
        // What the window could not open, the CLI does not stream either: a damaged
        // header's claim would otherwise become gigabytes of silence on disk.
        if (!wav::fitsInMemory(frames))
            throw std::bad_array_new_length();
        std::optional<StatsSummary> measured;
        if (effect.measures)
            measured = summarizeFile(reader);
        const std::unique_ptr<EffectRun> run =
            effect.start(frames, command.settings, measured ? &*measured : nullptr);
        const std::uint64_t length = run->length();
        if (!wav::fitsInMemory(length))
            throw std::bad_array_new_length();

        Samples whole;
        const std::unique_ptr<SoundSource> sound = sourceFor(command, *run, reader, whole);
        wav::Writer writer(command.output, length);
        std::vector<double> block(std::size_t(std::min<std::uint64_t>(length, kBlockFrames)));
        for (std::uint64_t from = 0; from < length; from += block.size()) {
            const auto count = std::size_t(std::min<std::uint64_t>(length - from, block.size()));
            run->flow(std::size_t(from), count, block.data(), *sound);
            if (!writer.write(block.data(), count))
                break;
        }
        // The writer keeps its first failure.
        const std::string error = writer.commit();
        if (!error.empty())
            return cannot(err, "write", command.output, error);
    } catch (const std::bad_alloc&) {
        return cannot(err, "process", command.input, "its samples do not fit in memory");
    } catch (const std::runtime_error& e) {
        return cannot(err, "read", command.input, e.what());
    } catch (const std::invalid_argument& e) {
        return cannot(err, "process", command.input, e.what());
    }
    return 0;
}
