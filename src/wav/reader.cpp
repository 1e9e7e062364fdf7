#include "wav/reader.h"

#include "wav/file_io.h"
#include "wav/quiet_decoders.h"
#include "wav/sample_coding.h"
#include "wav/unnamed_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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

// The frames a NIST header counts ("sample_count -i N", in its text): libsndfile takes
// the length from the file's size instead and notes nothing of a cut.
std::optional<std::uint64_t> nistSampleCount(int fd) {
    char header[1025] = {};
    const ssize_t got = ::pread(fd, header, sizeof header - 1, 0);
    if (got <= 0)
        return std::nullopt;
    const char* field = std::strstr(header, "\nsample_count -i ");
    unsigned long long count = 0;
    if (!field || std::sscanf(field, "\nsample_count -i %llu", &count) != 1)
        return std::nullopt;
    return count;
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
    const bool nist = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_NIST;
    if (file_ && plainEncoding(info_.format) && (uncompressedContainer(info_.format) || nist))
        cutClaim_ = claimOfACutFile();
    chatty_ = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    floats_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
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
// in whole frames, is what the header claims beyond what the file holds. NIST's header
// states its count in text.
std::optional<std::uint64_t> Reader::claimOfACutFile() {
    if ((info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_NIST) {
        const std::optional<std::uint64_t> counted = nistSampleCount(fd_.get());
        return counted && *counted > std::uint64_t(info_.frames) ? counted : std::nullopt;
    }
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

bool Reader::cutWithoutACount() const {
    if (!file_)
        return false;
    char log[8192] = {};
    sf_command(file_.get(), SFC_GET_LOG_INFO, log, sizeof log - 1);
    return std::strstr(log, "File ended unexpectedly without an End-Of-Stream flag") ||
           std::strstr(log, "Seems to be a truncated file");
}

bool Reader::exact() const {
    return file_ && info_.seekable && claimedFrames() && plainEncoding(info_.format) &&
           uncompressedContainer(info_.format);
}

std::size_t Reader::readFrames(double* interleaved, std::size_t frames) {
    const std::size_t got =
        pcm16_ ? readShortFrames(interleaved, frames)
               : std::size_t(sf_readf_double(file_.get(), interleaved, sf_count_t(frames)));
    if (floats_)
        countNonFinite(interleaved, got);
    if (got < frames)
        end_ = position_ + got;
    position_ += got;
    return got;
}

// Only frames next to those counted are counted, so that a file read again (measured,
// then read for the result) or backwards is counted once.
void Reader::countNonFinite(const double* interleaved, std::size_t frames) {
    const std::uint64_t from = position_, to = position_ + frames;
    if (countedFrom_ == countedTo_)
        countedFrom_ = countedTo_ = from;
    std::uint64_t first = to, last = to; // the frames of this read not yet counted
    if (from <= countedTo_ && to > countedTo_ && from >= countedFrom_)
        first = countedTo_, countedTo_ = to;
    else if (to >= countedFrom_ && from < countedFrom_ && to <= countedTo_)
        first = from, last = countedFrom_, countedFrom_ = from;
    const auto channels = std::size_t(info_.channels);
    for (std::size_t i = std::size_t(first - from) * channels;
         i < std::size_t(last - from) * channels; ++i)
        nonFinite_ += !std::isfinite(interleaved[i]);
}

std::optional<std::uint64_t> Reader::nonFiniteSamples() const {
    if (!floats_)
        return 0;
    const std::optional<std::uint64_t> end = exact() ? std::optional(framesHeld()) : end_;
    if (!end || countedFrom_ != 0 || countedTo_ < *end)
        return std::nullopt;
    return nonFinite_;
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
    const bool sought =
        file_ && sf_seek(file_.get(), sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
    if (sought)
        position_ = frame;
    return sought;
}

} // namespace wav
