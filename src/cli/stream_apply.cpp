#include "cli/stream_apply.h"

#include "cli/block_size.h"
#include "cli/input_sound.h"
#include "cli/messages.h"
#include "cli/sliding_window.h"

#include "wav/file_io.h"
#include "wav/write_file.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// A forwards window this many blocks wider than the run reaches back, so that what it
// reaches back for is moved to the window's start rarely.
constexpr std::size_t kWindowBlocks = 16;

// A sound read backwards, a block at a time.
class BackwardsReader : public SoundSource {
  public:
    explicit BackwardsReader(InputSound& sound) : sound_(sound), block_(kBlockFrames) {}
    SoundSpan cover(std::size_t from, std::size_t to) override {
        sound_.read(from, block_.data(), to - from);
        return {block_.data(), from, to};
    }

  private:
    InputSound& sound_;
    std::vector<double> block_;
};

// The sound held whole, for an effect that reads it anywhere.
class WholeSound : public SoundSource {
  public:
    explicit WholeSound(InputSound& sound) : samples_(std::size_t(sound.frames())) {
        sound.read(0, samples_.data(), samples_.size());
    }
    SoundSpan cover(std::size_t, std::size_t) override {
        return {samples_.data(), 0, samples_.size()};
    }

  private:
    Samples samples_;
};

std::unique_ptr<SoundSource> sourceFor(Reading reading, const EffectRun& run, InputSound& sound) {
    switch (reading) {
    case Reading::Backwards:
        return std::make_unique<BackwardsReader>(sound);
    case Reading::Anywhere:
        return std::make_unique<WholeSound>(sound);
    case Reading::Forwards:
        break;
    }
    const std::size_t blocks = run.reach() > 0 ? kWindowBlocks : 1;
    return std::make_unique<SlidingWindow>(sound, run.reach() + blocks * kBlockFrames);
}

// Why a result of this many samples cannot be written to `output`: more than the free
// space of its disk (a very slow speed can ask for more than any disk holds). Empty when
// it fits or nothing can be told ahead (standard output, a pipe, an unknown folder).
std::string tooLargeToWrite(const std::string& output, std::uint64_t samples) {
    struct stat st {};
    if (wav::isStandardStream(output) || (::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
        return {};
    struct statvfs disk {};
    if (::statvfs(wav::folderOf(output).c_str(), &disk) != 0)
        return {};
    const double bytes = double(samples) * sizeof(double);
    const double free = double(disk.f_bavail) * double(disk.f_frsize);
    if (bytes <= free)
        return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  "the result would be %llu samples, %.1f GB, more than the %.1f GB free there",
                  static_cast<unsigned long long>(samples), bytes / 1e9, free / 1e9);
    return text;
}

} // namespace

int streamApply(const CliCommand& command, const std::string& input, const std::string& output,
                std::ostream& err, const ApplyWatch& watch) {
    const EffectHandler& effect = *command.effect;
    try {
        std::vector<std::string> warnings;
        InputSound sound(input, warnings, effect.measure != Measure::None);
        for (const std::string& warning : warnings)
            warn(err, warning);
        std::optional<StatsSummary> measured;
        if (effect.measure == Measure::Highest) {
            measured.emplace();
            const std::optional<double> highest = sound.highestOf16BitMono();
            measured->highest = highest ? *highest : sound.summary().highest;
        } else if (effect.measure == Measure::Summary) {
            measured = sound.summary();
        }
        const std::unique_ptr<EffectRun> run =
            effect.start(sound.frames(), command.settings, measured ? &*measured : nullptr);
        const std::uint64_t length = run->length();
        if (const std::string why = tooLargeToWrite(output, length); !why.empty())
            return cannot(err, "write", output, why);

        const std::unique_ptr<SoundSource> source = sourceFor(effect.reading, *run, sound);
        const std::unique_ptr<wav::Writer> writer = wav::openWriter(output, length);
        if (const std::string partial = writer->partialFile();
            !partial.empty() && watch.partialFile)
            watch.partialFile(partial);
        std::vector<double> block(std::size_t(std::min<std::uint64_t>(length, kBlockFrames)));
        for (std::uint64_t from = 0; from < length && writer->error().empty();
             from += block.size()) {
            const auto count = std::size_t(std::min<std::uint64_t>(length - from, block.size()));
            run->flow(std::size_t(from), count, block.data(), *source);
            writer->write(block.data(), count);
            if (watch.progress)
                watch.progress(double(from + count) / double(length));
        }
        // The writer keeps its first failure.
        const std::string error = writer->commit();
        if (!error.empty())
            return cannot(err, "write", output, error);
    } catch (const std::bad_array_new_length&) {
        return cannot(err, "process", input, "the result would be too long to count");
    } catch (const std::bad_alloc&) {
        return cannot(err, "process", input, "its samples do not fit in memory");
    } catch (const std::runtime_error& e) {
        return cannot(err, "read", input, e.what());
    } catch (const std::invalid_argument& e) {
        return cannot(err, "process", input, e.what());
    }
    return 0;
}
