#include "engine/stream_apply.h"

#include "base/number_text.h"
#include "effects/loudness_gain.h"
#include "engine/block_size.h"
#include "engine/input_sound.h"
#include "engine/overlapped_writer.h"
#include "engine/result_metadata.h"
#include "engine/result_warnings.h"
#include "engine/step_line.h"
#include "formats/format_names.h"

#include "base/failure_text.h"
#include "base/failures.h"
#include "base/file_io.h"
#include "formats/containers.h"
#include "formats/named_formats.h"
#include "formats/sample_coding.h"
#include "sound_file/result_format.h"
#include "sound_file/saving.h"
#include "sound_file/wav_header.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <vector>

#include <sys/statvfs.h>

namespace {

// Why a result of this many bytes cannot be written to `output`: more than the free
// space of its disk (a very slow speed can ask for more than any disk holds). Empty when
// it fits or nothing can be told ahead (standard output, a pipe, an unknown folder).
wavfx::Failure tooLargeToWrite(const std::string& output, std::uint64_t samples, double bytes) {
    struct statvfs disk {};
    // A filesystem of no blocks (/proc, /sys) tells nothing of its room: the write will.
    if (wavfx::writtenInPlace(output) || ::statvfs(wavfx::folderOf(output).c_str(), &disk) != 0 ||
        disk.f_blocks == 0)
        return {};
    const double free = double(disk.f_bavail) * double(disk.f_frsize);
    if (bytes <= free)
        return {};
    return "the result would be " + groupedNumber(samples) + " samples, " + byteSize(bytes) +
           ", more than the " + byteSize(free) + " free there";
}

} // namespace

wavfx::Failure outputNameRefusal(const ApplyRequest& request, const std::string& output) {
    if (wavfx::writtenInPlace(output))
        return {};
    if (std::string refusal = wavfx::nameRefusal(output); !refusal.empty())
        return refusal;
    const std::optional<wavfx::NamedContainer> named = wavfx::formatOfName(output);
    if (request.asWindow && named && named->container != SF_FORMAT_WAV)
        return std::string("--as-window writes a WAV file, not ") + constantName(named->container);
    return {};
}

namespace {

// The format a result is written in, with its channels' speaker positions.
struct ResultFormat {
    SF_INFO info{};
    std::optional<std::uint32_t> channelMask;
};

// The input's format as the request keeps or changes it, at the rate its steps give it;
// the window's for its result.
wavfx::Made<ResultFormat> resultFormat(const ApplyRequest& request, const InputSound& sound,
                                       const std::string& output) {
    if (request.asWindow)
        return {{wavfx::savedFileInfo(0), std::nullopt}, {}};
    SF_INFO input = sound.info();
    for (const ApplyStep& step : stepsOf(request))
        input.samplerate = rateAfter(step, input.samplerate);
    const wavfx::FormatChoice choice =
        wavfx::chooseOutputFormat(output, input, request.encoding, sound.channelMask());
    return {{choice.info, choice.channelMask}, choice.failure};
}

// Why a result of `length` frames cannot be written at all, before it is begun: an
// empty MP3, or more than the disk holds. Empty when nothing stands in its way.
wavfx::Failure lengthRefusal(const SF_INFO& format, std::uint64_t length, std::size_t channels,
                             const std::string& output) {
    // An MP3 stream is its frames: without one it is a file of no bytes that nothing
    // opens.
    if (length == 0 && (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        return "an MP3 file cannot hold an empty result";
    const double bytes =
        double(length) * double(channels) * double(wavfx::sampleCodingOf(format.format).bits / 8);
    // Only an uncompressed result's size is known before it is written: a compressed
    // one is written, and a full disk reported as it comes.
    return wavfx::containerOf(format.format).inPlace
               ? tooLargeToWrite(output, length * channels, bytes)
               : std::string();
}

// Reads the result a block at a time and hands each to the writer; false once the writer
// failed. `told` is given the part written after each block.
bool writeBlocks(FrameSource& result, wavfx::Writer& writer,
                 const std::function<void(double)>& told) {
    const std::uint64_t length = result.frames();
    const std::size_t channels = result.channels();
    const std::size_t blockFrames =
        std::size_t(std::min<std::uint64_t>(length, blockFramesFor(channels)));
    OverlappedWriter overlapped(writer, blockFrames * channels,
                                blockFrames ? (length + blockFrames - 1) / blockFrames : 0);
    bool writing = writer.error().empty();
    for (std::uint64_t from = 0; from < length && writing; from += blockFrames) {
        const auto count = std::size_t(std::min<std::uint64_t>(length - from, blockFrames));
        result.read(from, overlapped.buffer(), count);
        writing = overlapped.handOver(count);
        told(double(from + count) / double(length));
    }
    overlapped.finish();
    return writing;
}

// What a normalization to a loudness makes of a sound of this loudness.
LoudnessChange loudnessChange(const Loudness& loudness, const EffectSettings& settings) {
    LoudnessChange change{loudness.integrated, 20.0 * std::log10(loudness.truePeak),
                          loudnessGain(settings.album ? *settings.album : programmeLevel(loudness),
                                       *settings.normalizeLufs, settings.truePeakCeiling),
                          settings.album, 0.0};
    if (change.gain) // the sound's own blocks gained: within an album, not the album's figure
        change.integratedLufsAfter = gainedLoudness(loudness.blockEnergies, change.gain->db);
    return change;
}

// The result's level where a normalization to a loudness gives it: its own, and its
// album's where the gain was the album's.
std::optional<ResultLevel> levelAfter(const std::optional<LoudnessChange>& change,
                                      const std::vector<Measured>& measured) {
    if (!change || !change->gain)
        return std::nullopt;
    const double amplitude = std::pow(10.0, change->gain->db / 20.0);
    ResultLevel level{change->integratedLufsAfter, measured[0].loudness->truePeak * amplitude,
                      std::nullopt};
    if (change->album)
        level.album =
            ProgrammeLevel{change->gain->reachedLufs, change->album->truePeak * amplitude, nullptr};
    return level;
}

// The passes a request makes over its input, each a part of the work told: one for each
// step that measures its input and for each that reads it backwards after another (which
// may keep it first), and the one that writes the result.
class Passes {
  public:
    Passes(const std::vector<ApplyStep>& steps, const ApplyWatch& watch) : watch_(watch) {
        for (std::size_t k = 0; k < steps.size(); ++k)
            total_ += (steps[k].effect->measuring(steps[k].settings) != Measure::None) +
                      (k > 0 && steps[k].effect->reading == Reading::Backwards);
    }
    // The progress of the next pass; a pass that tells nothing (a measure taken as the
    // input was first read) is counted all the same.
    std::function<void(double)> next() {
        const std::size_t pass = done_++;
        return [this, pass](double part) {
            if (watch_.progress)
                watch_.progress((double(pass) + part) / double(total_));
        };
    }

    // A pass counted that is not made.
    void drop() { --total_; }

  private:
    const ApplyWatch& watch_;
    std::size_t total_ = 1;
    std::size_t done_ = 0;
};

// The format a step's result has within a chain, for what its metadata says: the
// result's container, in 64-bit floats, at its rate.
SF_INFO stepFormat(const SF_INFO& result, int rate) {
    SF_INFO format = result;
    format.format = (result.format & SF_FORMAT_TYPEMASK) | SF_FORMAT_DOUBLE;
    format.samplerate = rate;
    return format;
}

// One run of the request. With `takeTheCount`, none when the file's own count of its
// frames proved wrong, or would alone decide a refusal, before anything was committed:
// the caller runs it again with the frames counted first.
std::optional<ApplyOutcome> applyOnce(const ApplyRequest& request, const std::string& input,
                                      const std::string& output, const ApplyWatch& watch,
                                      bool takeTheCount) {
    const std::vector<ApplyStep> steps = stepsOf(request);
    ApplyOutcome report = outcomeFor(input, output);
    if (steps.size() > 1)
        for (const ApplyStep& step : steps)
            report.steps.push_back(step.effect->name);
    if (const std::string refusal = outputNameRefusal(request, output); !refusal.empty()) {
        report.fail("write", output, refusal, ExitStatus::Usage);
        return report;
    }
    // Nothing is refused for the length of a count not yet known to hold.
    bool countTaken = false;
    try {
        InputSound sound(input, report.warnings, firstReading(request, takeTheCount));
        countTaken = sound.countTaken();
        const wavfx::Made<ResultFormat> chosen = resultFormat(request, sound, output);
        if (!chosen.failure.empty()) {
            report.fail("write", output, chosen.failure, ExitStatus::Usage);
            return report;
        }
        SF_INFO format = chosen.value.info;
        Passes passes(steps, watch);

        // Each step reads the one before's result as it is made; one that reads backwards
        // after another may have that result kept first.
        StepLine line(firstInput(sound, request.asWindow));
        const StepInput& at = line.at();
        // The window's result keeps nothing but its samples.
        wavfx::Metadata metadata = request.asWindow ? wavfx::Metadata{} : sound.metadata();
        StepWarnings stepWarnings;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const EffectHandler& effect = *steps[k].effect;
            const EffectSettings& settings = steps[k].settings;
            const Measure what = effect.measuring(settings);
            if (keptFirst(at, effect, k))
                line.keep(passes.next());
            else if (k > 0 && effect.reading == Reading::Backwards)
                passes.drop();
            const std::vector<Measured> measured =
                measure(what, at, request.asWindow,
                        what == Measure::None ? std::function<void(double)>() : passes.next());
            const std::uint64_t n = at.frames->frames();
            const int inputRate = at.rate;
            const StepResult& step = line.add(steps[k], measured, request.asWindow);
            std::optional<LoudnessChange> change;
            if (what == Measure::Loudness) {
                change = loudnessChange(*measured[0].loudness, settings);
                loudnessWarning(nameOfStepInput(input, steps, k), output, settings, *change,
                                stepWarnings);
                report.loudness = change;
                if (steps.size() > 1)
                    report.loudnessStep = k + 1;
            }
            if (step.frames() == 0 && n > 0)
                report.warnings.push_back(emptyResultWarning(effect));
            if (!request.asWindow) {
                const bool last = k + 1 == steps.size();
                const ResultMetadata moved =
                    resultMetadata(metadata, effect, settings, n, step.frames(),
                                   last ? format : stepFormat(format, at.rate), inputRate,
                                   levelAfter(change, measured));
                metadata = moved.metadata;
                cueWarning(output, effect, moved.cuesWithoutPlace, stepWarnings);
            }
        }
        FrameSource& result = *at.frames;
        const std::size_t channels = result.channels();
        const std::uint64_t length = result.frames();
        if (const std::string why = lengthRefusal(format, length, channels, output); !why.empty()) {
            // A length of frames from a claim decides nothing; an empty one asks nothing of
            // the disk and is refused for what it is.
            if (countTaken && length > 0)
                return std::nullopt;
            report.fail("write", output, why);
            return report;
        }
        const std::unique_ptr<wavfx::Writer> writer = wavfx::openWriter(
            output, format, length, watch.partialFile,
            request.noClobber ? wavfx::Existing::Keep : wavfx::Existing::Replace,
            // A result that replaces its input is its one copy.
            request.sync || wavfx::sameFile(input, output), chosen.value.channelMask, metadata);
        if (request.dither)
            writer->dither(request.ditherSeed ? *request.ditherSeed : std::random_device{}());
        const bool written = writeBlocks(result, *writer, passes.next());
        line.stop();
        if (written && !sound.countHeld())
            return std::nullopt;
        // The writer keeps its first failure.
        if (const std::string error = writer->commit(); !error.empty()) {
            report.fail("write", output, error);
            return report;
        }
        resultWarnings(request, input, output, sound, format, metadata, *writer, stepWarnings,
                       report.warnings);
        if (!request.asWindow)
            report.metadata = metadata;
        format.channels = int(channels);
        format.frames = sf_count_t(length);
        report.written = format;
    } catch (const CountNotKept&) {
        return std::nullopt;
    } catch (const wavfx::ResultTooLong& e) {
        if (countTaken)
            return std::nullopt;
        report.fail("process", input, e.what());
    } catch (const std::bad_alloc&) {
        if (countTaken)
            return std::nullopt;
        report.fail("process", input, "its samples do not fit in memory");
    } catch (const wavfx::ReadFailed& e) {
        report.fail("read", input, e.what());
    } catch (const wavfx::SettingRefused& e) {
        report.fail("process", input, e.what());
    } catch (const CannotMeasure& e) {
        report.fail("measure", input, e.what());
    }
    return report;
}

} // namespace

wavfx::Made<Loudness> loudnessBeforeStep(const ApplyRequest& request, std::size_t step,
                                         const std::string& input) {
    const std::vector<ApplyStep> steps = stepsOf(request);
    std::vector<std::string> warnings; // the apply that follows gives them
    try {
        InputSound sound(input, warnings, firstReading(request, false));
        StepLine line(firstInput(sound, request.asWindow));
        for (std::size_t k = 0; k < step; ++k) {
            if (keptFirst(line.at(), *steps[k].effect, k))
                line.keep({});
            line.add(steps[k],
                     measure(steps[k].effect->measuring(steps[k].settings), line.at(),
                             request.asWindow, {}),
                     request.asWindow);
        }
        // One lane: the album's files are measured at once.
        return {loudnessOf(line.at(), {}, 1, true), {}};
    } catch (const CannotMeasure& e) {
        return {{}, cannotText("measure", input, e.what())};
    } catch (const wavfx::SettingRefused& e) {
        return {{}, cannotText("process", input, e.what())};
    } catch (const wavfx::ResultTooLong& e) {
        return {{}, cannotText("process", input, e.what())};
    } catch (const std::bad_alloc&) {
        return {{}, cannotText("process", input, "its samples do not fit in memory")};
    } catch (const std::runtime_error& e) { // the file, opened or read
        return {{}, cannotText("read", input, e.what())};
    }
}

ApplyOutcome streamApply(const ApplyRequest& request, const std::string& input,
                         const std::string& output, const ApplyWatch& watch) {
    // A result on a stream cannot be taken back: the frames are counted first.
    if (!wavfx::writtenInPlace(output))
        if (std::optional<ApplyOutcome> done = applyOnce(request, input, output, watch, true))
            return *done;
    return *applyOnce(request, input, output, watch, false);
}
