#include "cli/input_sound.h"

#include "cli/cli_run.h"
#include "wav/file_io.h"

#include <cerrno>
#include <stdexcept>

InputSound::InputSound(const std::string& path, std::vector<std::string>& warnings) {
    wav::Reader reader(path);
    if (!reader.ok())
        throw std::runtime_error(reader.error());
    if (reader.exact()) {
        frames_ = *reader.claimedFrames();
        file_.emplace(std::move(reader));
    } else {
        spool(reader);
    }
    const std::vector<std::string> found =
        wav::readWarnings(path, file_ ? *file_ : reader, frames_);
    warnings.insert(warnings.end(), found.begin(), found.end());
}

// Every frame the file delivers, decoded once, forwards.
void InputSound::spool(wav::Reader& reader) {
    std::string error;
    const int spool = wav::unnamedTemporaryFile(error);
    if (spool < 0)
        throw std::runtime_error(error);
    spool_ = wav::FileDescriptor(spool);
    frames_ = reader.readEach(kBlockFrames, [spool](const double* block, std::size_t count) {
        if (!wav::writeFully(spool, block, count * sizeof(double)))
            throw std::runtime_error(wav::systemError("cannot spool it to a temporary file"));
    });
}

void InputSound::read(std::uint64_t from, double* out, std::size_t count) {
    if (spool_.get() >= 0) {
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
    if (got < count) {
        const std::string why = file_->readError();
        throw std::runtime_error(why.empty()
                                     ? "it ended after " + std::to_string(from + got) + " of " +
                                           std::to_string(frames_) + " frames while it was read"
                                     : why);
    }
}

std::optional<double> InputSound::highestOfIntegers() {
    if (!file_)
        return std::nullopt;
    // The file is read from its start to wherever it ends; the next read seeks.
    position_ = frames_ + 1;
    return file_->highestOfIntegers();
}
