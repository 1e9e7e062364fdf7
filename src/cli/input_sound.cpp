#include "cli/input_sound.h"

#include "cli/cli_run.h"
#include "wav/file_io.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

} // namespace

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

InputSound::~InputSound() {
    if (spool_ >= 0)
        ::close(spool_);
}

// Every frame the file delivers, decoded once, forwards.
void InputSound::spool(wav::Reader& reader) {
    std::string error;
    spool_ = wav::unnamedTemporaryFile(error);
    if (spool_ < 0)
        throw std::runtime_error(error);
    std::vector<double> block(kBlockFrames);
    for (;;) {
        const std::size_t got = reader.read(block.data(), block.size());
        if (!wav::writeFully(spool_, block.data(), got * sizeof(double)))
            throw std::runtime_error(systemError("cannot spool it to a temporary file"));
        frames_ += got;
        if (got < block.size())
            break;
    }
}

void InputSound::read(std::uint64_t from, double* out, std::size_t count) {
    if (spool_ >= 0) {
        if (!wav::readFullyAt(spool_, out, count * sizeof(double), off_t(from * sizeof(double))))
            throw std::runtime_error(errno ? systemError("cannot read its spool file")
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
