#include "cli/input_sound.h"

#include "cli/block_size.h"
#include "cli/measure_file.h"
#include "stats/channel_summaries.h"
#include "wav/failures.h"
#include "wav/file_io.h"
#include "wav/read_warnings.h"
#include "wav/unnamed_file.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

InputSound::InputSound(const std::string& path, std::vector<std::string>& warnings,
                       InputSoundOptions options)
    : measuring_(options.measuring), finiteLevels_(options.finiteLevels) {
    wav::Reader reader(path);
    if (!reader.ok())
        throw wav::ReadFailed(reader.error());
    info_ = reader.info();
    channels_ = options.keepFormat ? std::size_t(reader.channels()) : 1;
    if (reader.exact()) {
        frames_ = reader.framesHeld();
        file_.emplace(std::move(reader));
    } else {
        spool(reader);
        spooledNonFinite_ = reader.nonFiniteSamples().value_or(0);
    }
    const std::vector<std::string> found =
        wav::readWarnings(path, file_ ? *file_ : reader, frames_, !options.keepFormat);
    warnings.insert(warnings.end(), found.begin(), found.end());
}

wav::Reader::Layout InputSound::layout() const {
    return channels_ == 1 ? wav::Reader::Layout::Mixed : wav::Reader::Layout::Interleaved;
}

// Every frame the file delivers, decoded once, forwards.
void InputSound::spool(wav::Reader& reader) {
    wav::Made<wav::FileDescriptor> made = wav::unnamedTemporaryFile();
    if (!made.failure.empty())
        throw wav::ReadFailed(made.failure);
    spool_ = std::move(made.value);
    using Measuring = InputSoundOptions::Measuring;
    std::optional<ChannelSummaries> summaries;
    if (measuring_ != Measuring::None)
        summaries.emplace(channels_, measuring_ == Measuring::AllTogether, finiteLevels_);
    const int spool = spool_.get();
    const std::size_t channels = channels_;
    frames_ = reader.readEach(
        kBlockFrames,
        [&](const double* block, std::size_t count) {
            if (!wav::writeFully(spool, block, count * channels * sizeof(double)))
                throw wav::ReadFailed(wav::systemError("cannot spool it to a temporary file"));
            if (summaries)
                summaries->add(block, count);
        },
        layout());
    if (summaries)
        spooledSummaries_ = summaries->each();
}

// Uses file_, so it serves only the route read in place. The reader's own reason is preferred;
// without one, a 1000-frame file that stops at 600 is reported as ended after 600 of 1000 frames.
void InputSound::endedEarly(std::uint64_t delivered) const {
    const std::string why = file_->readError();
    throw wav::ReadFailed(why.empty() ? "it ended after " + std::to_string(delivered) + " of " +
                                            std::to_string(frames_) + " frames while it was read"
                                      : why);
}

void InputSound::read(std::uint64_t from, double* out, std::size_t count) {
    if (spool_.valid()) {
        const std::size_t frameBytes = channels_ * sizeof(double);
        if (!wav::readFullyAt(spool_.get(), out, count * frameBytes, off_t(from * frameBytes)))
            throw wav::ReadFailed(errno ? wav::systemError("cannot read its spool file")
                                        : "its spool file ended early");
        return;
    }
    if (from != file_->position() && !file_->seek(from))
        throw wav::ReadFailed("cannot seek to frame " + std::to_string(from));
    const std::size_t got = file_->read(out, count, layout());
    if (got < count)
        endedEarly(from + got);
}

std::vector<StatsSummary> InputSound::summaries(const std::function<void(double)>& progress) {
    if (spooledSummaries_)
        return *spooledSummaries_;
    if (!file_)
        throw std::logic_error("a spooled sound is measured as it is spooled, if at all");
    if (!file_->seek(0))
        throw wav::ReadFailed("cannot seek to frame 0");
    const bool together = measuring_ == InputSoundOptions::Measuring::AllTogether;
    const std::vector<StatsSummary> summaries =
        measureToEnd(*file_, layout(), together, finiteLevels_, [&](std::uint64_t read) {
            if (progress && frames_ > 0)
                progress(double(read) / double(frames_));
        });
    if (file_->position() < frames_)
        endedEarly(file_->position());
    return summaries;
}

std::uint64_t InputSound::nonFiniteSamples() const {
    return file_ ? file_->nonFiniteSamples().value_or(0) : spooledNonFinite_;
}

std::string InputSound::nonFiniteWarning(const std::string& name) const {
    return file_ ? wav::nonFiniteWarning(name, *file_) : std::string();
}

std::optional<double> InputSound::highestOf16BitMono() {
    // No value means the level has to be found another way, such as through summaries().
    if (!file_ || channels_ != 1)
        return std::nullopt;
    return file_->highestOf16BitMono();
}
