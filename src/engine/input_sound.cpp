#include "engine/input_sound.h"

#include "base/failures.h"
#include "engine/block_size.h"
#include "engine/measure_file.h"

#include "formats/containers.h"
#include "sound_file/read_warnings.h"
#include "stats/channel_summaries.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// The figures a measure needs. A mean of every sample, NaN included, is taken with the
// whole summary: which NaN a sum ends with depends on how its additions are compiled,
// and the window's are the summary's. Of the finite samples alone no sum is NaN.
Figures figuresOf(InputSoundOptions::Measuring measuring, bool finiteOnly) {
    if (measuring == InputSoundOptions::Measuring::LevelsTogether)
        return Figures::Levels;
    return finiteOnly ? Figures::Mean : Figures::All;
}

InputSound::InputSound(const std::string& path, std::vector<std::string>& warnings,
                       InputSoundOptions options)
    : measuring_(options.measuring), finiteLevels_(options.finiteLevels) {
    wavfx::Reader reader(path);
    if (!reader.ok())
        throw wavfx::ReadFailed(reader.error());
    // The window's sound is taken at its own rate, whatever the file states.
    if (const std::string refusal = reader.rateRefusal(); options.keepFormat && !refusal.empty())
        throw wavfx::ReadFailed(refusal);
    info_ = reader.info();
    channelMask_ = reader.channelMask();
    metadata_ = reader.metadata();
    channels_ = options.keepFormat ? std::size_t(reader.channels()) : 1;
    if (reader.exact()) {
        frames_ = reader.framesHeld();
        file_.emplace(std::move(reader));
    } else if (options.takeTheCount && readsForwards(options.reading) &&
               options.measuring == InputSoundOptions::Measuring::None &&
               wavfx::containerOf(info_.format).claimBound && reader.claimedFrames() &&
               reader.claimFitsItsBytes()) {
        frames_ = *reader.claimedFrames();
        countTaken_ = true;
        decoded_.emplace(std::move(reader));
    } else {
        if (!readsForwards(options.reading))
            spool_.emplace(info_.format);
        decodeThrough(reader);
        decoded_.emplace(std::move(reader));
    }
    const std::vector<std::string> found =
        wavfx::readWarnings(path, file_ ? *file_ : *decoded_, frames_, !options.keepFormat);
    warnings.insert(warnings.end(), found.begin(), found.end());
}

wavfx::Reader::Layout InputSound::layout() const {
    return channels_ == 1 ? wavfx::Reader::Layout::Mixed : wavfx::Reader::Layout::Interleaved;
}

// Every frame the file delivers, decoded once, forwards: counted, measured as asked and
// kept in the spool, if there is one.
void InputSound::decodeThrough(wavfx::Reader& reader) {
    using Measuring = InputSoundOptions::Measuring;
    std::optional<ChannelSummaries> summaries;
    if (measuring_ != Measuring::None)
        summaries.emplace(channels_, measuring_ == Measuring::LevelsTogether, finiteLevels_,
                          figuresOf(measuring_, finiteLevels_));
    const auto fileChannels = std::size_t(reader.channels());
    const std::size_t blockFrames = blockFramesFor(fileChannels);
    if (!spool_) {
        frames_ = reader.readEach(
            blockFrames,
            [&](const double* block, std::size_t count) {
                if (summaries)
                    summaries->add(block, count);
            },
            layout());
    } else {
        // The spool keeps the file's own samples; the mixed frames are made from them.
        std::vector<double> mixed(channels_ < fileChannels ? blockFrames : 0);
        frames_ = reader.readEach(
            blockFrames,
            [&](const double* block, std::size_t count) {
                spool_->append(block, count * fileChannels);
                if (!summaries)
                    return;
                if (mixed.empty()) {
                    summaries->add(block, count);
                } else {
                    wavfx::mixFrames(block, count, fileChannels, mixed.data());
                    summaries->add(mixed.data(), count);
                }
            },
            wavfx::Reader::Layout::Interleaved);
    }
    if (summaries)
        measuredWhileDecoding_ = summaries->each();
}

void InputSound::endedEarly(std::uint64_t delivered) const {
    const std::string why = file_->readError();
    throw wavfx::ReadFailed(why.empty() ? "it ended after " + std::to_string(delivered) + " of " +
                                              std::to_string(frames_) + " frames while it was read"
                                        : why);
}

void InputSound::read(std::uint64_t from, double* out, std::size_t count) {
    if (spool_)
        return readSpooled(from, out, count);
    if (decoded_)
        return readDecodedAgain(from, out, count);
    if (from != file_->position() && !file_->seek(from))
        throw wavfx::ReadFailed("cannot seek to frame " + std::to_string(from));
    const std::size_t got = file_->read(out, count, layout());
    if (got < count)
        endedEarly(from + got);
}

void InputSound::readSpooled(std::uint64_t from, double* out, std::size_t count) {
    const auto fileChannels = std::size_t(info_.channels);
    if (channels_ == fileChannels)
        return spool_->read(from * fileChannels, out, count * fileChannels);
    const std::size_t chunk = blockFramesFor(fileChannels);
    scratch_.resize(chunk * fileChannels);
    for (std::size_t done = 0; done < count; done += chunk) {
        const std::size_t n = std::min(chunk, count - done);
        spool_->read((from + done) * fileChannels, scratch_.data(), n * fileChannels);
        wavfx::mixFrames(scratch_.data(), n, fileChannels, out + done);
    }
}

// Decodes the file again from its start whenever frames before the last ones read are
// asked for (Change speed's wrap to the start), and skips forwards to later ones.
void InputSound::readDecodedAgain(std::uint64_t from, double* out, std::size_t count) {
    if (!again_ || from < again_->position()) {
        again_.emplace(decoded_->again());
        if (!again_->ok())
            throw wavfx::ReadFailed("cannot open it again: " + again_->error());
    }
    const auto gaveFewer = [&](std::uint64_t delivered) {
        if (countTaken_)
            throw CountNotKept();
        const std::string why = again_->readError();
        throw wavfx::ReadFailed(!why.empty() ? why
                                             : "it gave " + std::to_string(delivered) +
                                                   " frames when decoded again, after " +
                                                   std::to_string(frames_) + " the first time");
    };
    const std::size_t width = channels_;
    scratch_.resize(blockFramesFor(width) * width);
    while (again_->position() < from) {
        const auto skip = std::size_t(
            std::min<std::uint64_t>(from - again_->position(), scratch_.size() / width));
        if (again_->read(scratch_.data(), skip, layout()) < skip)
            gaveFewer(again_->position());
    }
    if (again_->read(out, count, layout()) < count)
        gaveFewer(again_->position());
}

bool InputSound::countHeld() {
    if (!countTaken_)
        return true;
    // Nothing past the count, no frame lost to damage, no stream cut short.
    double frame = 0.0;
    return again_ && again_->position() == frames_ &&
           again_->read(&frame, 1, wavfx::Reader::Layout::Mixed) == 0 &&
           again_->readError().empty() && again_->framesLostToDamage() == 0 &&
           !again_->nothingDecoded() && !again_->cutWithoutACount();
}

std::vector<StatsSummary> InputSound::summaries(const std::function<void(double)>& progress) {
    if (measuredWhileDecoding_)
        return *measuredWhileDecoding_;
    if (!file_)
        throw std::logic_error("a decoded sound is measured as it is first decoded, if at all");
    if (!file_->seek(0))
        throw wavfx::ReadFailed("cannot seek to frame 0");
    const bool together = measuring_ == InputSoundOptions::Measuring::LevelsTogether;
    const std::vector<StatsSummary> summaries =
        measureToEnd(*file_, layout(), together, finiteLevels_,
                     figuresOf(measuring_, finiteLevels_), [&](std::uint64_t read) {
                         if (progress && frames_ > 0)
                             progress(double(read) / double(frames_));
                     });
    if (file_->position() < frames_)
        endedEarly(file_->position());
    return summaries;
}

std::uint64_t InputSound::nonFiniteSamples() const {
    return (file_ ? *file_ : *decoded_).nonFiniteSamples().value_or(0);
}

std::string InputSound::nonFiniteWarning(const std::string& name) const {
    return file_ ? wavfx::nonFiniteWarning(name, *file_) : std::string();
}

std::optional<double> InputSound::highestOf16BitMono() {
    if (!file_ || channels_ != 1)
        return std::nullopt;
    return file_->highestOf16BitMono();
}
