#include "cli/input_sound.h"

#include "cli/block_size.h"
#include "cli/measure_file.h"
#include "wav/file_io.h"
#include "wav/read_warnings.h"
#include "wav/unnamed_file.h"

#include <cerrno>
#include <stdexcept>

InputSound::InputSound(const std::string& path, std::vector<std::string>& warnings, bool measure) {
    wav::Reader reader(path);
    if (!reader.ok())
        throw std::runtime_error(reader.error());
    if (reader.exact()) {
        frames_ = *reader.claimedFrames();
        file_.emplace(std::move(reader));
    } else {
        spool(reader, measure);
    }
    const std::vector<std::string> found =
        wav::readWarnings(path, file_ ? *file_ : reader, frames_);
    warnings.insert(warnings.end(), found.begin(), found.end());
}

// Every frame the file delivers, decoded once, forwards.
void InputSound::spool(wav::Reader& reader, bool measure) {
    std::string error;
    spool_ = wav::unnamedTemporaryFile(error);
    if (!spool_.valid())
        throw std::runtime_error(error);
    if (measure)
        spooledSummary_.emplace();
    const int spool = spool_.get();
    StatsSummary* summary = measure ? &*spooledSummary_ : nullptr;
    frames_ =
        reader.readEach(kBlockFrames, [spool, summary](const double* block, std::size_t count) {
            if (!wav::writeFully(spool, block, count * sizeof(double)))
                throw std::runtime_error(wav::systemError("cannot spool it to a temporary file"));
            if (summary)
                summary->add(block, count);
        });
}

void InputSound::endedEarly(std::uint64_t delivered) const {
    const std::string why = file_->readError();
    throw std::runtime_error(why.empty() ? "it ended after " + std::to_string(delivered) + " of " +
                                               std::to_string(frames_) + " frames while it was read"
                                         : why);
}

void InputSound::read(std::uint64_t from, double* out, std::size_t count) {
    if (spool_.valid()) {
        if (!wav::readFullyAt(spool_.get(), out, count * sizeof(double),
                              off_t(from * sizeof(double))))
            throw std::runtime_error(errno ? wav::systemError("cannot read its spool file")
                                           : "its spool file ended early");
        return;
    }
    if (from != position_ && !file_->seek(from))
        throw std::runtime_error("cannot seek to frame " + std::to_string(from));
    const std::size_t got = file_->read(out, count);
    position_ = from + got;
    if (got < count)
        endedEarly(from + got);
}

StatsSummary InputSound::summary() {
    if (spooledSummary_)
        return *spooledSummary_;
    if (!file_)
        throw std::logic_error("a spooled sound is measured as it is spooled, if at all");
    if (!file_->seek(0))
        throw std::runtime_error("cannot seek to frame 0");
    const StatsSummary summary = measureToEnd(*file_);
    position_ = summary.samples;
    if (summary.samples < frames_)
        endedEarly(summary.samples);
    return summary;
}

std::optional<double> InputSound::highestOf16BitMono() {
    if (!file_)
        return std::nullopt;
    // The file is read from its start to wherever it ends; the next read seeks.
    position_ = frames_ + 1;
    return file_->highestOf16BitMono();
}
