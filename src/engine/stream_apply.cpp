#include "engine/stream_apply.h"

#include "base/number_text.h"
#include "effects/loudness_gain.h"
#include "engine/block_size.h"
#include "engine/input_sound.h"
#include "engine/measure_file.h"
#include "engine/overlapped_writer.h"
#include "engine/read_ahead.h"
#include "engine/result_metadata.h"
#include "engine/spooled_frames.h"
#include "engine/step_result.h"
#include "formats/format_names.h"

#include "base/failure_text.h"
#include "base/failures.h"
#include "base/file_io.h"
#include "base/usable_cores.h"
#include "formats/containers.h"
#include "formats/named_formats.h"
#include "formats/sample_coding.h"
#include "metadata/metadata_room.h"
#include "sound_file/result_format.h"
#include "sound_file/saving.h"
#include "sound_file/wav_header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// How a sound is measured for an effect as it is first read: each channel for its own
// mean, all samples together for the levels of all channels (order does not change a
// level). Its loudness is measured in a pass of its own.
InputSoundOptions::Measuring measuringFor(Measure what) {
    using Measuring = InputSoundOptions::Measuring;
    return what == Measure::None || what == Measure::Loudness ? Measuring::None
           : what == Measure::Mean                            ? Measuring::MeanOfEach
                                                              : Measuring::LevelsTogether;
}

// The loudness of all channels together, read through once more, at `rate`; `mask`
// gives its channels' weights where it is known.
Loudness loudnessOf(FrameSource& sound, unsigned rate, std::optional<std::uint32_t> mask,
                    const std::function<void(double)>& progress) {
    const std::size_t channels = sound.channels();
    LoudnessMeter meter(channels, rate, bs1770Channels(channels, mask, false));
    readThrough(
        sound, [&](const double* frames, std::size_t count) { meter.add(frames, count); },
        progress);
    return meter.finish();
}

// The sound a step of a chain reads: its frames, their rate as a file gives it (the
// window's for the window's result, whose one channel is its mix) and their channels'
// speaker positions where they are known. `file` is the input file itself, for the first
// step, which it measures faster than a read through would.
struct StepInput {
    FrameSource* frames;
    InputSound* file;
    int rate;
    std::optional<std::uint32_t> mask;
};

// What the first step reads: the file itself.
StepInput firstInput(InputSound& sound, bool asWindow) {
    return {&sound, &sound, asWindow ? kSampleRateHz : sound.info().samplerate,
            asWindow ? std::nullopt : sound.channelMask()};
}

// What each channel's run is given of the whole sound: its own mean, the levels of all
// channels together, or their loudness; the levels are those of the finite samples but
// for the window's result, which keeps the window's arithmetic. `progress` is told how
// far a pass that reads the sound again is.
std::vector<Measured> measure(Measure what, const StepInput& sound, bool asWindow,
                              const std::function<void(double)>& progress) {
    const std::size_t channels = sound.frames->channels();
    if (what == Measure::None)
        return {};
    if (what == Measure::Loudness) {
        Measured loudness;
        loudness.loudness = loudnessOf(*sound.frames, unsigned(sound.rate),
                                       asWindow ? std::nullopt : sound.mask, progress);
        return std::vector<Measured>(channels, loudness);
    }
    const auto summaries = [&] {
        if (sound.file)
            return sound.file->summaries(progress);
        const InputSoundOptions::Measuring measuring = measuringFor(what);
        return measureThrough(*sound.frames,
                              measuring == InputSoundOptions::Measuring::LevelsTogether, !asWindow,
                              figuresOf(measuring, !asWindow), progress);
    };
    if (what == Measure::Mean) {
        std::vector<Measured> each;
        for (const StatsSummary& summary : summaries())
            each.emplace_back(summary);
        return each;
    }
    Measured levels;
    const std::optional<double> highest =
        what == Measure::Highest && sound.file ? sound.file->highestOf16BitMono() : std::nullopt;
    if (highest)
        levels.highest = *highest;
    else
        levels = Measured(summaries().front());
    return std::vector<Measured>(channels, levels);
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

// The steps of a request: its effect, then those of `then`.
std::vector<ApplyStep> stepsOf(const ApplyRequest& request) {
    std::vector<ApplyStep> steps{{request.effect, request.settings}};
    steps.insert(steps.end(), request.then.begin(), request.then.end());
    return steps;
}

// The rate of a sound at `rate` after a step.
int rateAfter(const ApplyStep& step, int rate) {
    return step.effect->rateOf ? int(step.effect->rateOf(rate, step.settings)) : rate;
}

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
    const ProgrammeLevel own{loudness.integrated, loudness.truePeak};
    return {loudness.integrated, 20.0 * std::log10(loudness.truePeak),
            loudnessGain(settings.album ? *settings.album : own, *settings.normalizeLufs,
                         settings.truePeakCeiling),
            settings.album};
}

// The result's level where a normalization to a loudness gives it.
std::optional<ResultLevel> levelAfter(const std::optional<LoudnessChange>& change,
                                      const std::vector<Measured>& measured) {
    if (!change || !change->gain)
        return std::nullopt;
    return ResultLevel{change->integratedLufs + change->gain->db,
                       measured[0].loudness->samplePeak * std::pow(10.0, change->gain->db / 20.0)};
}

// A level as a message gives it: one decimal.
std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The name a result is told by in a message.
std::string nameOfOutput(const std::string& output) {
    return wavfx::isStandardStream(output) ? "standard output" : output;
}

// What a step's warnings call the sound it read: the input, or the result of the steps
// before it.
std::string nameOfStepInput(const std::string& input, const std::vector<ApplyStep>& steps,
                            std::size_t k) {
    return k == 0
               ? input
               : "the result of step " + std::to_string(k) + " (" + steps[k - 1].effect->name + ")";
}

// The warnings a step gives of its result: cue points it gives no place, a loudness it
// could not reach or found none of.
struct StepWarnings {
    std::vector<std::string> cues, loudness;
};

void cueWarning(const std::string& output, const EffectHandler& effect, std::size_t n,
                StepWarnings& warnings) {
    if (n == 0)
        return;
    warnings.cues.push_back(
        nameOfOutput(output) + ": " +
        (n == 1 ? "the cue point was" : "the " + groupedNumber(n) + " cue points were") +
        " left out: " + effect.name + " gives the moments of the sound no one place");
}

void loudnessWarning(const std::string& read, const std::string& output,
                     const EffectSettings& settings, const LoudnessChange& change,
                     StepWarnings& warnings) {
    if (!change.gain) {
        warnings.loudness.push_back(read +
                                    ": it has no integrated loudness (it is silent, or "
                                    "shorter than 400 ms): its samples were left as they are");
        return;
    }
    if (!change.gain->ceilingDecided)
        return;
    // What the gain to the target would have made of the level it started from.
    const double target = *settings.normalizeLufs;
    const double wouldBe =
        change.album ? 20.0 * std::log10(change.album->truePeak) + target - change.album->integrated
                     : change.truePeakDbtp + target - change.integratedLufs;
    warnings.loudness.push_back(
        nameOfOutput(output) + (change.album ? ": the album reached " : ": reached ") +
        oneDecimal(change.gain->reachedLufs) + " LUFS, not " + shortestNumber(target) +
        ": its true peak would have been " + oneDecimal(wouldBe) + " dBTP, above " +
        shortestNumber(*settings.truePeakCeiling));
}

// What the steps measure, for the warning of samples that are not finite numbers: the
// first measure of any.
Measure measuredBy(const std::vector<ApplyStep>& steps) {
    for (const ApplyStep& step : steps)
        if (const Measure what = step.effect->measuring(step.settings); what != Measure::None)
            return what;
    return Measure::None;
}

// The warnings of a result written: samples that are not finite numbers, cue points and
// tags the result could not keep, loudness not reached, samples clipped to an integer range.
void resultWarnings(const ApplyRequest& request, const std::string& input,
                    const std::string& output, InputSound& sound, const SF_INFO& format,
                    const wavfx::Metadata& metadata, const wavfx::Writer& writer,
                    const StepWarnings& steps, std::vector<std::string>& warnings) {
    if (const std::string w = sound.nonFiniteWarning(input); !w.empty())
        warnings.push_back(w);
    const std::string outputName = nameOfOutput(output);
    if (const std::uint64_t n = sound.nonFiniteSamples(); n > 0 && !request.asWindow) {
        const Measure what = measuredBy(stepsOf(request));
        warnings.push_back(
            outputName + ": the " + groupedNumber(n) + (n == 1 ? " sample" : " samples") +
            " that are not finite numbers " +
            (what == Measure::Loudness ? "were measured as silence and "
             : what != Measure::None   ? "were left out of the levels and "
                                       : "") +
            (wavfx::sampleCodingOf(format.format).kind == wavfx::SampleCoding::Kind::Integer
                 ? "became 0 (NaN) or the range's ends (infinities)"
                 : "were kept as they are"));
    }
    warnings.insert(warnings.end(), steps.cues.begin(), steps.cues.end());
    if (const std::string lost = wavfx::leftOutIn(format.format, metadata); !lost.empty())
        warnings.push_back(outputName + ": left out " + lost + ", which " +
                           constantName(format.format & SF_FORMAT_TYPEMASK) + " does not keep");
    warnings.insert(warnings.end(), steps.loudness.begin(), steps.loudness.end());
    if (writer.clipped() > 0)
        warnings.push_back(outputName + ": " + groupedNumber(writer.clipped()) +
                           (writer.clipped() == 1 ? " sample" : " samples") + " clipped to the " +
                           wavfx::encodingWidth(format.format) + " range");
}

// The sounds of a chain's steps, each the result of the one before as it is made, and
// what the next step reads. Where more than one core is there to run them, each result
// is made ahead on a thread of its own as the next step reads it.
struct StepLine {
    std::vector<std::unique_ptr<FrameSource>> made;
    std::vector<ReadAhead*> ahead;
    StepInput at;

    StepLine(StepInput input) : at(input) {}
    StepLine(const StepLine&) = delete;
    StepLine& operator=(const StepLine&) = delete;
    // Each made before what reads it, each gone after.
    ~StepLine() {
        while (!made.empty())
            made.pop_back();
    }

    // Keeps what the next step reads, read through once (`progress` told how far).
    void keep(const std::function<void(double)>& progress) {
        made.push_back(std::make_unique<SpooledFrames>(*at.frames, progress));
        at.frames = made.back().get();
    }
    // Adds a step's result, given what it measured of its input, which the next step reads.
    const StepResult& add(const ApplyStep& step, const std::vector<Measured>& measured,
                          bool asWindow) {
        auto result = std::make_unique<StepResult>(*at.frames, *step.effect, step.settings,
                                                   measured, double(at.rate));
        const StepResult& added = *result;
        made.push_back(std::move(result));
        if (wavfx::usableCores() > 1) {
            auto readAhead = std::make_unique<ReadAhead>(*made.back());
            ahead.push_back(readAhead.get());
            made.push_back(std::move(readAhead));
        }
        at = {made.back().get(), nullptr, asWindow ? kSampleRateHz : rateAfter(step, at.rate),
              at.mask};
        return added;
    }
    // Ends the threads that read ahead, once the last frame is read: what they read is
    // the reader's own again.
    void stop() {
        for (ReadAhead* reader : ahead)
            reader->stop();
    }
};

// Whether step k must have what it reads kept first: it reads backwards after another
// step, whose result cannot be read so.
bool keptFirst(const StepInput& at, const EffectHandler& effect, std::size_t k) {
    return k > 0 && effect.reading == Reading::Backwards && !at.frames->readsAnywhere();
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
    const EffectHandler& first = *steps[0].effect;
    ApplyOutcome report{input, output, {}, {}, {}, false, ExitStatus::Success, {}, {}, {}, {}};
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
        const Measure firstMeasure = first.measuring(steps[0].settings);
        InputSound sound(input, report.warnings,
                         {!request.asWindow, measuringFor(firstMeasure), !request.asWindow,
                          first.reading, takeTheCount});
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
        StepInput& at = line.at;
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
        const EffectHandler& first = *steps[0].effect;
        InputSound sound(input, warnings,
                         {!request.asWindow, measuringFor(first.measuring(steps[0].settings)),
                          !request.asWindow, first.reading, false});
        StepLine line(firstInput(sound, request.asWindow));
        for (std::size_t k = 0; k < step; ++k) {
            if (keptFirst(line.at, *steps[k].effect, k))
                line.keep({});
            line.add(steps[k],
                     measure(steps[k].effect->measuring(steps[k].settings), line.at,
                             request.asWindow, {}),
                     request.asWindow);
        }
        const std::size_t channels = line.at.frames->channels();
        LoudnessMeter meter(channels, unsigned(line.at.rate),
                            bs1770Channels(channels, line.at.mask, false), 1, true);
        readThrough(*line.at.frames,
                    [&](const double* frames, std::size_t count) { meter.add(frames, count); });
        return {meter.finish(), {}};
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
