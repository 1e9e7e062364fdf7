#include "wav/reader.h"

#include "wav/file_io.h"
#include "wav/quiet_decoders.h"
#include "wav/sample_coding.h"
#include "wav/unnamed_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wav {

namespace {

// Frames of a multi-channel file are mixed down a block at a time, so that reading
// needs one double per frame plus this block, not one per channel value.
constexpr std::size_t kMixBlockFrames = 8192;

// Containers that hold such frames in one stretch of the file, whose length the
// library bounds by the file's size.
bool uncompressedContainer(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
        return true;
    default:
        return false;
    }
}

} // namespace

Reader::Reader(const std::string& path) {
    const QuietDecoders quiet;
    const int fd = isStandardStream(path) ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                          : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return;
    }
    fd_ = FileDescriptor(fd);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = "is a directory";
        return;
    }
    // libsndfile decodes few formats from a pipe or a FIFO: such a stream is first copied
    // whole into a file without a name, which it reads as any other.
    if (::lseek(fd, 0, SEEK_CUR) < 0) {
        FileDescriptor copy = copyOfStream(fd, error_);
        if (!copy.valid())
            return;
        fd_ = std::move(copy);
    }
    SF_INFO info{};
    file_ = SndFile(sf_open_fd(fd_.get(), SFM_READ, &info, SF_FALSE));
    if (file_)
        info_ = info;
    else
        error_ = sf_strerror(nullptr);
    pcm16_ = file_ && (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
             uncompressedContainer(info_.format);
    if (file_ && plainEncoding(info_.format) && uncompressedContainer(info_.format))
        cutClaim_ = claimOfACutFile();
    chatty_ = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

std::optional<std::uint64_t> Reader::claimedFrames() const {
    if (!file_ || info_.frames < 0 || info_.frames == SF_COUNT_MAX)
        return std::nullopt;
    return cutClaim_ ? cutClaim_ : std::uint64_t(info_.frames);
}

// libsndfile notes a size in the header that the file does not have as "N (should be
// M)". The data chunk's is the one that counts ("data", AIFF's "SSND", AU's "Data Size";
// W64 and RF64 note only their whole file's, "riff" and "Riff size", whose data ends it):
// a whole file's size alone may tell of another chunk cut off after complete data. What is missing,
// in whole frames, is what the header claims beyond what the file holds.
std::optional<std::uint64_t> Reader::claimOfACutFile() {
    char log[8192] = {};
    sf_command(file_.get(), SFC_GET_LOG_INFO, log, sizeof log - 1);
    long long claimed = -1, actual = -1;
    for (const char* line = log; *line && claimed < 0;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? std::size_t(end - line) : std::strlen(line));
        line = end ? end + 1 : line + text.size();
        const auto start = text.find_first_not_of(' '), colon = text.find(':');
        if (start == std::string::npos || colon == std::string::npos || colon < start)
            continue;
        const std::string key = text.substr(start, colon - start);
        const bool data = key.rfind("data", 0) == 0 || key.rfind("SSND", 0) == 0 ||
                          key.rfind("Data Size", 0) == 0 || key.rfind("riff", 0) == 0 ||
                          key.rfind("Riff size", 0) == 0;
        long long n = 0, m = 0;
        if (data && std::sscanf(text.c_str() + colon + 1, " %lld (should be %lld)", &n, &m) == 2 &&
            n > m) {
            claimed = n;
            actual = m;
        }
    }
    if (claimed < 0)
        return std::nullopt;
    const auto frameBytes =
        std::uint64_t(info_.channels) * std::uint64_t(sampleCodingOf(info_.format).bits / 8);
    const auto missing = std::uint64_t(claimed - actual);
    return std::uint64_t(info_.frames) + (missing + frameBytes - 1) / frameBytes;
}

bool Reader::exact() const {
    return file_ && info_.seekable && claimedFrames() && plainEncoding(info_.format) &&
           uncompressedContainer(info_.format);
}

std::size_t Reader::readFrames(double* interleaved, std::size_t frames) {
    if (pcm16_)
        return readShortFrames(interleaved, frames);
    return static_cast<std::size_t>(sf_readf_double(file_.get(), interleaved, sf_count_t(frames)));
}

std::size_t Reader::read(double* out, std::size_t frames, Layout layout) {
    if (!file_ || frames == 0)
        return 0;
    const QuietDecoders quiet(chatty_);
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    if (channels == 1 || layout == Layout::Interleaved)
        return readFrames(out, frames);

    if (interleaved_.empty())
        interleaved_.resize(kMixBlockFrames * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(kMixBlockFrames, frames - done);
        const std::size_t got = readFrames(interleaved_.data(), want);
        const double* frame = interleaved_.data();
        for (std::size_t f = 0; f < got; ++f, frame += channels) {
            double sum = 0.0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += frame[c];
            out[done + f] = sum / double(channels);
        }
        done += got;
        if (got < want)
            break;
    }
    return done;
}

std::uint64_t Reader::readEach(std::size_t blockFrames,
                               const std::function<void(const double*, std::size_t)>& each,
                               Layout layout) {
    const std::size_t width = layout == Layout::Mixed ? 1 : std::size_t(info_.channels);
    std::vector<double> block(blockFrames * width);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = read(block.data(), blockFrames, layout);
        if (got > 0)
            each(block.data(), got);
        total += got;
        if (got < blockFrames)
            return total;
    }
}

std::string Reader::readError() const {
    return file_ && sf_error(file_.get()) ? sf_strerror(file_.get()) : std::string();
}

bool Reader::seek(std::uint64_t frame) {
    const QuietDecoders quiet(chatty_);
    return file_ && sf_seek(file_.get(), sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
}

} // namespace wav
