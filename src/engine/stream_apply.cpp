#include "engine/stream_apply.h"

#include "base/number_text.h"
#include "effects/loudness_gain.h"
#include "engine/block_size.h"
#include "engine/channel_sources.h"
#include "engine/input_sound.h"
#include "engine/overlapped_writer.h"
#include "engine/result_metadata.h"
#include "formats/format_names.h"

#include "base/failures.h"
#include "base/file_io.h"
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

// The loudness of all channels together, read through once more; at the window's rate
// for the window's result, whose one channel is its mix.
Loudness loudnessOf(InputSound& sound, bool asWindow, const std::function<void(double)>& progress) {
    const std::size_t channels = sound.channels();
    LoudnessMeter meter(
        channels, asWindow ? kSampleRate : unsigned(sound.info().samplerate),
        bs1770Channels(channels, asWindow ? std::nullopt : sound.channelMask(), false));
    const std::size_t block = blockFramesFor(channels);
    std::vector<double> frames(block * channels);
    for (std::uint64_t from = 0; from < sound.frames(); from += block) {
        const auto count = std::size_t(std::min<std::uint64_t>(block, sound.frames() - from));
        sound.read(from, frames.data(), count);
        meter.add(frames.data(), count);
        if (progress)
            progress(double(from + count) / double(sound.frames()));
    }
    return meter.finish();
}

// What each channel's run is given of the whole sound: its own mean, the levels of all
// channels together, or their loudness. `progress` is told how far a pass that reads the
// file again is.
std::vector<Measured> measure(Measure what, InputSound& sound, bool asWindow,
                              const std::function<void(double)>& progress) {
    const std::size_t channels = sound.channels();
    if (what == Measure::None)
        return {};
    if (what == Measure::Loudness) {
        Measured loudness;
        loudness.loudness = loudnessOf(sound, asWindow, progress);
        return std::vector<Measured>(channels, loudness);
    }
    if (what == Measure::Mean) {
        std::vector<Measured> each;
        for (const StatsSummary& summary : sound.summaries(progress))
            each.emplace_back(summary);
        return each;
    }
    Measured levels;
    const std::optional<double> highest =
        what == Measure::Highest ? sound.highestOf16BitMono() : std::nullopt;
    if (highest)
        levels.highest = *highest;
    else
        levels = Measured(sound.summaries(progress).front());
    return std::vector<Measured>(channels, levels);
}

// One run a channel, or one of all channels' samples interleaved for an effect that makes
// each sample from its own alone (Reading::EachSample). Every channel's run draws the
// random numbers the first one drew, so that all channels take the same course (Random
// snips: the same snips).
std::vector<std::unique_ptr<EffectRun>> startRuns(const EffectHandler& effect,
                                                  const EffectSettings& settings,
                                                  const InputSound& sound, double rate,
                                                  const std::vector<Measured>& measured) {
    std::vector<std::unique_ptr<EffectRun>> runs;
    if (effect.reading == Reading::EachSample) {
        runs.push_back(effect.start(sound.frames() * sound.channels(), rate, settings,
                                    measured.empty() ? nullptr : &measured[0]));
        return runs;
    }
    auto draws = std::make_shared<std::vector<int>>();
    for (std::size_t c = 0; c < sound.channels(); ++c) {
        EffectSettings channel = settings;
        if (c == 0 && sound.channels() > 1)
            channel.randomInt = [draws, draw = settings.randomInt](int a, int b) {
                draws->push_back(draw(a, b));
                return draws->back();
            };
        else if (c > 0)
            channel.randomInt = [draws, next = std::size_t(0)](int, int) mutable {
                return (*draws)[next++];
            };
        runs.push_back(
            effect.start(sound.frames(), rate, channel, measured.empty() ? nullptr : &measured[c]));
    }
    return runs;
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

// The input's format as the request keeps or changes it; the window's for its result.
wavfx::Made<ResultFormat> resultFormat(const ApplyRequest& request, const InputSound& sound,
                                       const std::string& output) {
    if (request.asWindow)
        return {{wavfx::savedFileInfo(0), std::nullopt}, {}};
    // The result's rate: the input's, or the one the effect makes; within a chain, the
    // format of the chain's input.
    SF_INFO input = sound.info();
    std::optional<std::uint32_t> mask = sound.channelMask();
    if (request.origin) {
        input = request.origin->info;
        input.samplerate = sound.info().samplerate;
        mask = request.origin->channelMask;
    }
    if (const EffectHandler& effect = *request.effect; effect.rateOf)
        input.samplerate = int(effect.rateOf(input.samplerate, request.settings));
    const wavfx::FormatChoice choice =
        wavfx::chooseOutputFormat(output, input, request.encoding, mask);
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

// Makes the result a block at a time and hands each to the writer; false once the writer
// failed. `told` is given the part written after each block.
bool writeBlocks(const std::vector<std::unique_ptr<EffectRun>>& runs, ChannelSources& sources,
                 wavfx::Writer& writer, std::uint64_t length, std::size_t channels,
                 const std::function<void(double)>& told) {
    const std::size_t blockFrames =
        std::size_t(std::min<std::uint64_t>(length, blockFramesFor(channels)));
    std::vector<double> planar(runs.size() > 1 ? blockFrames * channels : 0);
    OverlappedWriter overlapped(writer, blockFrames * channels,
                                blockFrames ? (length + blockFrames - 1) / blockFrames : 0);
    bool writing = writer.error().empty();
    for (std::uint64_t from = 0; from < length && writing; from += blockFrames) {
        const auto count = std::size_t(std::min<std::uint64_t>(length - from, blockFrames));
        double* frames = overlapped.buffer();
        if (runs.size() == 1) {
            runs[0]->flow(std::size_t(from) * channels, count * channels, frames, sources[0]);
        } else {
            for (std::size_t c = 0; c < channels; ++c)
                runs[c]->flow(std::size_t(from), count, planar.data() + c * blockFrames,
                              sources[c]);
            for (std::size_t f = 0; f < count; ++f)
                for (std::size_t c = 0; c < channels; ++c)
                    frames[f * channels + c] = planar[c * blockFrames + f];
        }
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

// The warnings of a result written: samples that are not finite numbers, cue points and
// tags the result could not keep, samples clipped to an integer range.
void resultWarnings(const ApplyRequest& request, const std::string& input,
                    const std::string& output, InputSound& sound, const SF_INFO& format,
                    const ResultMetadata& metadata, const wavfx::Writer& writer,
                    const std::optional<LoudnessChange>& loudness,
                    std::vector<std::string>& warnings) {
    const EffectHandler& effect = *request.effect;
    if (const std::string w = sound.nonFiniteWarning(input); !w.empty())
        warnings.push_back(w);
    const std::string outputName = wavfx::isStandardStream(output) ? "standard output" : output;
    if (const std::uint64_t n = sound.nonFiniteSamples(); n > 0 && !request.asWindow)
        warnings.push_back(
            outputName + ": the " + groupedNumber(n) + (n == 1 ? " sample" : " samples") +
            " that are not finite numbers " +
            (effect.measuring(request.settings) == Measure::Loudness
                 ? "were measured as silence and "
             : effect.measuring(request.settings) != Measure::None
                 ? "were left out of the levels and "
                 : "") +
            (wavfx::sampleCodingOf(format.format).kind == wavfx::SampleCoding::Kind::Integer
                 ? "became 0 (NaN) or the range's ends (infinities)"
                 : "were kept as they are"));
    if (const std::size_t n = metadata.cuesWithoutPlace; n > 0)
        warnings.push_back(
            outputName + ": " +
            (n == 1 ? "the cue point was" : "the " + groupedNumber(n) + " cue points were") +
            " left out: " + effect.name + " gives the moments of the sound no one place");
    if (const std::string lost = wavfx::leftOutIn(format.format, metadata.metadata); !lost.empty())
        warnings.push_back(outputName + ": left out " + lost + ", which " +
                           constantName(format.format & SF_FORMAT_TYPEMASK) + " does not keep");
    if (loudness && !loudness->gain)
        warnings.push_back(input + ": it has no integrated loudness (it is silent, or shorter "
                                   "than 400 ms): its samples were left as they are");
    if (loudness && loudness->gain && loudness->gain->ceilingDecided) {
        // What the gain to the target would have made of the level it started from.
        const double target = *request.settings.normalizeLufs;
        const double wouldBe = loudness->album
                                   ? 20.0 * std::log10(loudness->album->truePeak) + target -
                                         loudness->album->integrated
                                   : loudness->truePeakDbtp + target - loudness->integratedLufs;
        warnings.push_back(outputName + (loudness->album ? ": the album reached " : ": reached ") +
                           oneDecimal(loudness->gain->reachedLufs) + " LUFS, not " +
                           shortestNumber(target) +
                           (loudness->album ? ": its true peak would have been "
                                            : ": its true peak would have been ") +
                           oneDecimal(wouldBe) + " dBTP, above " +
                           shortestNumber(*request.settings.truePeakCeiling));
    }
    if (writer.clipped() > 0)
        warnings.push_back(outputName + ": " + groupedNumber(writer.clipped()) +
                           (writer.clipped() == 1 ? " sample" : " samples") + " clipped to the " +
                           wavfx::encodingWidth(format.format) + " range");
}

// One run of the effect. With `takeTheCount`, none when the file's own count of its
// frames proved wrong, or would alone decide a refusal, before anything was committed:
// the caller runs it again with the frames counted first.
std::optional<ApplyOutcome> applyOnce(const ApplyRequest& request, const std::string& input,
                                      const std::string& output, const ApplyWatch& watch,
                                      bool takeTheCount) {
    const EffectHandler& effect = *request.effect;
    const Measure what = effect.measuring(request.settings);
    ApplyOutcome report{input, output, {}, {}, {}, false, ExitStatus::Success, {}, {}, {}, {}};
    if (const std::string refusal = outputNameRefusal(request, output); !refusal.empty()) {
        report.fail("write", output, refusal, ExitStatus::Usage);
        return report;
    }
    // Nothing is refused for the length of a count not yet known to hold.
    bool countTaken = false;
    try {
        // One sample that is not a finite number would decide every level: the levels are
        // those of the finite samples, but for the window's result, which keeps the
        // window's arithmetic.
        InputSound sound(input, report.warnings,
                         {!request.asWindow, measuringFor(what), !request.asWindow, effect.reading,
                          takeTheCount});
        countTaken = sound.countTaken();
        report.origin = ChainOrigin{sound.info(), sound.channelMask(), {}};
        const wavfx::Made<ResultFormat> chosen = resultFormat(request, sound, output);
        if (!chosen.failure.empty()) {
            report.fail("write", output, chosen.failure, ExitStatus::Usage);
            return report;
        }
        SF_INFO format = chosen.value.info;
        // A pass that measures the file is the first half of the work, writing the second.
        bool measuredInAPass = false;
        const auto told = [&](double part) {
            if (watch.progress)
                watch.progress(measuredInAPass ? 0.5 + part / 2 : part);
        };
        const std::vector<Measured> measured =
            measure(what, sound, request.asWindow, [&](double part) {
                measuredInAPass = true;
                if (watch.progress)
                    watch.progress(part / 2);
            });
        const std::vector<std::unique_ptr<EffectRun>> runs = startRuns(
            effect, request.settings, sound,
            request.asWindow ? double(format.samplerate) : double(sound.info().samplerate),
            measured);
        if (what == Measure::Loudness)
            report.loudness = loudnessChange(*measured[0].loudness, request.settings);
        const std::size_t channels = sound.channels();
        // In frames: a run of all channels as one counts their samples.
        const bool asOne = runs.size() == 1 && channels > 1;
        const std::uint64_t length = runs[0]->length() / (asOne ? channels : 1);
        if (length == 0 && sound.frames() > 0)
            report.warnings.push_back(emptyResultWarning(effect));
        if (const std::string why = lengthRefusal(format, length, channels, output); !why.empty()) {
            // A length of frames from a claim decides nothing; an empty one asks nothing of
            // the disk and is refused for what it is.
            if (countTaken && length > 0)
                return std::nullopt;
            report.fail("write", output, why);
            return report;
        }

        // The window's result keeps nothing but its samples.
        const ResultMetadata metadata =
            request.asWindow
                ? ResultMetadata{}
                : resultMetadata(request.origin ? request.origin->metadata : sound.metadata(),
                                 effect, request.settings, sound.frames(), length, format,
                                 sound.info().samplerate, levelAfter(report.loudness, measured));
        ChannelSources sources(effect.reading, *runs[0], sound, blockFramesFor(channels));
        const std::unique_ptr<wavfx::Writer> writer =
            wavfx::openWriter(output, format, length, watch.partialFile,
                              request.noClobber ? wavfx::Existing::Keep : wavfx::Existing::Replace,
                              // A result that replaces its input is its one copy.
                              request.sync || wavfx::sameFile(input, output),
                              chosen.value.channelMask, metadata.metadata);
        if (request.dither)
            writer->dither(request.ditherSeed ? *request.ditherSeed : std::random_device{}());
        if (writeBlocks(runs, sources, *writer, length, channels, told) && !sound.countHeld())
            return std::nullopt;
        // The writer keeps its first failure.
        if (const std::string error = writer->commit(); !error.empty()) {
            report.fail("write", output, error);
            return report;
        }
        resultWarnings(request, input, output, sound, format, metadata, *writer, report.loudness,
                       report.warnings);
        if (!request.asWindow)
            report.metadata = metadata.metadata;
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

ApplyOutcome streamApply(const ApplyRequest& request, const std::string& input,
                         const std::string& output, const ApplyWatch& watch) {
    // A result on a stream cannot be taken back: the frames are counted first.
    if (!wavfx::writtenInPlace(output))
        if (std::optional<ApplyOutcome> done = applyOnce(request, input, output, watch, true))
            return *done;
    return *applyOnce(request, input, output, watch, false);
}
