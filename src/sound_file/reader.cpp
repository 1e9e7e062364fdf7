#include "sound_file/reader.h"

#include "formats/containers.h"

#include "base/file_io.h"
#include "base/unnamed_file.h"
#include "formats/sample_coding.h"
#include "metadata/file_metadata.h"
#include "metadata/flac_comments.h"
#include "riff/channel_mask.h"
#include "riff/damaged_lists.h"
#include "sound_file/cut_claims.h"
#include "sound_file/quiet_decoders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

// Frames of a multi-channel file are mixed down a block at a time, so that reading
// needs one double per frame plus this block, not one per channel value.
constexpr std::size_t kMixBlockFrames = 8192;

// Whether the file is an Ogg stream whose first packet is a Speex header.
bool speexInOgg(int fd) {
    unsigned char head[64] = {};
    if (::pread(fd, head, sizeof head, 0) < 28 + 8 || std::memcmp(head, "OggS", 4) != 0)
        return false;
    const std::size_t body = 27 + std::size_t(head[26]);
    return body + 8 <= sizeof head && std::memcmp(head + body, "Speex   ", 8) == 0;
}

// libsndfile's reason for a file it could not open. Its words for a file it found no
// sound in ("File does not exist or is not a regular file") would mislead about a file
// that exists: an MP3 cut within its first frames, for one. Its internal errors say
// nothing of the file: Speex, which it does not decode, is named for what it is.
Failure openFailure(int code, bool regularFile, bool speex) {
    const char* text = sf_error_number(code);
    if (regularFile && std::strstr(text, "does not exist"))
        return "it holds no sound that can be read: it is damaged, cut short or empty";
    if (speex)
        return "it is Speex in Ogg, which wavfx does not decode";
    if (std::strstr(text, "nternal error"))
        return "it cannot be decoded: it is damaged, or of an encoding libsndfile does not "
               "decode";
    return text;
}

// Whether the file is a FLAC stream (after an ID3v2 tag, where it has one), and whether
// in Ogg pages; none for any other file.
std::optional<bool> flacStream(int fd) {
    if (flacStreamStart(fd))
        return false;
    // Ogg's mapping of FLAC starts its first packet with 0x7F and "FLAC".
    unsigned char head[64] = {};
    const char mapping[] = {'\x7F', 'F', 'L', 'A', 'C'};
    if (::pread(fd, head, sizeof head, 0) >= 4 && std::memcmp(head, "OggS", 4) == 0 &&
        ::memmem(head, sizeof head, mapping, sizeof mapping))
        return true;
    return std::nullopt;
}

} // namespace

void mixFrames(const double* interleaved, std::size_t frames, std::size_t channels, double* out) {
    if (channels == 1) {
        std::copy(interleaved, interleaved + frames, out);
        return;
    }
    const double* frame = interleaved;
    for (std::size_t f = 0; f < frames; ++f, frame += channels) {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += frame[c];
        out[f] = sum / double(channels);
    }
}

void Reader::openFlacAlone(FileDescriptor fd, bool ogg) {
    auto flac = std::make_unique<FlacFrames>(fd.get(), 0, ogg);
    if (!flac->ok())
        return;
    const FlacFrames::StreamInfo& stream = flac->streamInfo();
    // The width of integers that holds its samples, as libsndfile names them.
    const int subtype = stream.bits <= 8    ? SF_FORMAT_PCM_S8
                        : stream.bits <= 16 ? SF_FORMAT_PCM_16
                        : stream.bits <= 24 ? SF_FORMAT_PCM_24
                                            : SF_FORMAT_PCM_32;
    info_ = SF_INFO{};
    info_.frames = stream.total > 0 ? sf_count_t(stream.total) : SF_COUNT_MAX;
    info_.samplerate = int(stream.rate);
    info_.channels = int(stream.channels);
    info_.format = SF_FORMAT_FLAC | subtype;
    fd_ = std::move(fd);
    flac_ = std::move(flac);
    error_.clear();
}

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
        Made<FileDescriptor> copy = copyOfStream(fd);
        if (!copy.failure.empty()) {
            error_ = copy.failure;
            return;
        }
        fd_ = std::move(copy.value);
    }
    if (const std::vector<std::uint64_t> damaged = damagedListChunks(fd_.get()); !damaged.empty()) {
        Made<FileDescriptor> copy = copyPassingOver(fd_.get(), damaged);
        if (!copy.failure.empty()) {
            error_ = copy.failure;
            return;
        }
        fd_ = std::move(copy.value);
        listsPassedOver_ = damaged.size();
    }
    // A FLAC stream libsndfile cannot read (of 12, 15 or 20 bits, or in Ogg pages) is
    // decoded by libFLAC alone, from a descriptor of its own.
    const std::optional<bool> flacInOgg = flacStream(fd_.get());
    FileDescriptor spare(flacInOgg ? ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0) : -1);
    // Read before libsndfile, which may close the descriptor of a file it fails to open.
    const bool speex = speexInOgg(fd_.get());
    SF_INFO info{};
    file_ = SndFile(sf_open_fd(fd_.get(), SFM_READ, &info, SF_FALSE));
    if (file_) {
        info_ = info;
        channelMask_ = readChannelMask(fd_.get());
    } else {
        error_ = openFailure(sf_error(nullptr), S_ISREG(st.st_mode), speex);
        // libsndfile closes the descriptor itself when some formats fail to open, though
        // it was asked not to: it is not closed twice.
        if (::fcntl(fd_.get(), F_GETFD) < 0)
            fd_.release();
        if (spare.valid())
            openFlacAlone(std::move(spare), *flacInOgg);
    }
    pcm16_ = file_ && (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
             containerOf(info_.format).inPlace;
    const bool nist = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_NIST;
    if (file_ && (containerOf(info_.format).inPlace || nist)) {
        const Claims claims = claimsOf(file_.get(), info_, fd_.get());
        cutClaim_ = claims.claimed;
        held_ = claims.held;
        padded_ = claims.padded;
        unreadBytes_ = claims.unreadBytes;
    }
    chatty_ = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    // libsndfile's FLAC decoder stops at the first damaged frame; libFLAC's own goes on.
    if (file_ && (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        flac_ = std::make_unique<FlacFrames>(fd_.get(), unsigned(info_.channels));
        if (!flac_->ok())
            flac_.reset();
    }
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    floats_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

Metadata Reader::metadata() const {
    return ok() ? readMetadata(fd_.get(), file_.get(), info_.format) : Metadata{};
}

std::optional<std::uint64_t> Reader::claimedFrames() const {
    if (!ok() || info_.frames < 0 || info_.frames == SF_COUNT_MAX || mpegInRiff(info_.format))
        return std::nullopt;
    return cutClaim_ ? cutClaim_ : held_ ? held_ : std::uint64_t(info_.frames);
}

bool Reader::claimFitsItsBytes() const {
    const std::optional<std::uint64_t> claim = claimedFrames();
    struct stat st {};
    if (!claim || ::fstat(fd_.get(), &st) != 0)
        return true;
    const std::optional<Container::ClaimBound> bound = containerOf(info_.format).claimBound;
    return !bound || *claim / bound->frames <= std::uint64_t(st.st_size) / bound->bytes;
}

bool Reader::cutWithoutACount() const {
    return file_ && wavfx::cutWithoutACount(file_.get(), info_, fd_.get());
}

Reader Reader::again() const {
    // A fresh open of the same file, with a position of its own: not a name, which may
    // name another file by now, nor a copy of the descriptor, which shares its position.
    return Reader("/proc/self/fd/" + std::to_string(fd_.get()));
}

bool Reader::exact() const {
    return file_ && info_.seekable && claimedFrames() && plainEncoding(info_.format) &&
           containerOf(info_.format).inPlace;
}

std::size_t Reader::readFrames(double* interleaved, std::size_t asked) {
    // Nothing past what the data holds.
    const std::size_t frames =
        held_ ? std::size_t(std::min<std::uint64_t>(asked, *held_ - std::min(*held_, position_)))
              : asked;
    const std::size_t got =
        frames == 0 ? 0
        : flac_     ? flac_->read(interleaved, frames)
        : pcm16_    ? readShortFrames(interleaved, frames)
                    : std::size_t(sf_readf_double(file_.get(), interleaved, sf_count_t(frames)));
    if (floats_)
        countNonFinite(interleaved, got);
    if (got < asked)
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
    if (!ok() || frames == 0)
        return 0;
    const QuietDecoders quiet(chatty_);
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    if (channels == 1 || layout == Layout::Interleaved)
        return readFrames(out, frames);

    // As many values whatever the channels.
    const std::size_t mixBlock = std::max<std::size_t>(64, kMixBlockFrames / channels);
    if (interleaved_.empty())
        interleaved_.resize(mixBlock * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(mixBlock, frames - done);
        const std::size_t got = readFrames(interleaved_.data(), want);
        mixFrames(interleaved_.data(), got, channels, out + done);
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

Failure Reader::readError() const {
    return file_ && sf_error(file_.get()) ? sf_strerror(file_.get()) : std::string();
}

bool Reader::seek(std::uint64_t frame) {
    // FLAC is read forwards, past damage, from its start.
    if (flac_)
        return frame == position_;
    const QuietDecoders quiet(chatty_);
    const bool sought =
        file_ && sf_seek(file_.get(), sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
    if (sought)
        position_ = frame;
    return sought;
}

std::string Reader::rateRefusal() const {
    return info_.samplerate > 0
               ? std::string()
               : "its header states a sample rate of " + std::to_string(info_.samplerate) + " Hz";
}

} // namespace wavfx
