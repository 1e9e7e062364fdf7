#include "wav/wav_file.h"

#include "wav/file_io.h"
#include "wav/temp_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wav {

namespace {

// Frames of a multi-channel file are mixed down a block at a time, so that reading
// needs one double per frame plus this block, not one per channel value.
constexpr std::size_t kMixBlockFrames = 8192;

// 16-bit samples are read this many frames at a time.
constexpr std::size_t kShortBlockFrames = std::size_t(1) << 15;

// A file of unknown length is read into memory in blocks of this many frames.
constexpr std::size_t kGrowFrames = std::size_t(1) << 16;

// Every use of the samples holds them beside a result of like size (the processed
// copy, an effect's output), so a sound that could not be held twice in the memory the
// system has available counts as not fitting.
std::uint64_t maxFramesInMemory() {
    std::uint64_t availableBytes = 0;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1)
                availableBytes = kib * 1024;
        std::fclose(meminfo);
    }
    if (availableBytes == 0) {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
        availableBytes = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize)
                                                   : std::uint64_t(-1);
    }
    return std::min<std::uint64_t>(Samples().max_size(), availableBytes / 2 / sizeof(double));
}

// Encodings whose frames are fixed-size and stored as they are.
bool plainEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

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

std::atomic<bool> quietLibraries{false};
std::mutex quietMutex;
int quietDepth = 0;
int savedStderr = -1;

// While decoders run, what they print on standard error goes nowhere (libmpg123 prints
// notes and warnings of its own there). Only a file whose decoder may print needs it
// once it is open: it costs a few system calls each time.
class QuietDecoders {
  public:
    explicit QuietDecoders(bool mayPrint = true) : active_(mayPrint && quietLibraries.load()) {
        if (!active_)
            return;
        std::lock_guard<std::mutex> lock(quietMutex);
        if (quietDepth++ > 0)
            return;
        savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (savedStderr >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietDecoders() {
        if (!active_)
            return;
        std::lock_guard<std::mutex> lock(quietMutex);
        if (--quietDepth > 0 || savedStderr < 0)
            return;
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(std::exchange(savedStderr, -1));
    }
    QuietDecoders(const QuietDecoders&) = delete;
    QuietDecoders& operator=(const QuietDecoders&) = delete;

  private:
    bool active_;
};

} // namespace

void quietDecoders(bool quiet) { quietLibraries = quiet; }

int unnamedTemporaryFile(std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    const std::string tmp = folder && *folder ? folder : "/tmp";
    int fd = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = tmp + "/wavfx-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        error = systemError("cannot make a temporary file in " + tmp);
    else
        ::unlink(name.c_str());
    return fd;
}

namespace {

// Copies a stream to its end into an unnamed temporary file; returns that file's
// descriptor at its start, or -1 with the reason in `error`.
int copyOfStream(int in, std::string& error) {
    const int copy = unnamedTemporaryFile(error);
    if (copy < 0)
        return -1;
    std::vector<char> buffer(std::size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError("cannot read the stream");
            break;
        }
        if (got == 0) {
            if (::lseek(copy, 0, SEEK_SET) == 0)
                return copy;
            error = systemError("cannot read back its copy");
            break;
        }
        if (!writeFully(copy, buffer.data(), std::size_t(got))) {
            error = systemError("cannot copy the stream to a temporary file");
            break;
        }
    }
    ::close(copy);
    return -1;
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
        const int copy = copyOfStream(fd, error_);
        if (copy < 0)
            return;
        fd_ = FileDescriptor(copy);
    }
    SF_INFO info{};
    file_ = SndFile(sf_open_fd(fd_.get(), SFM_READ, &info, SF_FALSE));
    if (file_)
        info_ = info;
    else
        error_ = sf_strerror(nullptr);
    pcm16_ = file_ && (info_.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 &&
             uncompressedContainer(info_.format);
    chatty_ = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

std::optional<std::uint64_t> Reader::claimedFrames() const {
    if (!file_ || info_.frames < 0 || info_.frames == SF_COUNT_MAX)
        return std::nullopt;
    return std::uint64_t(info_.frames);
}

bool Reader::exact() const {
    return file_ && info_.seekable && claimedFrames() && plainEncoding(info_.format) &&
           uncompressedContainer(info_.format);
}

// 16-bit PCM in an uncompressed container is read as the integers it holds and scaled
// here: libsndfile's own scaling (times 1/32768, exact) gives the same bits, but it
// reads such a file 8 KiB at a time.
std::size_t Reader::readFrames(double* interleaved, std::size_t frames) {
    if (!pcm16_)
        return static_cast<std::size_t>(
            sf_readf_double(file_.get(), interleaved, sf_count_t(frames)));
    const auto channels = std::size_t(info_.channels);
    if (shorts_.empty())
        shorts_.resize(kShortBlockFrames * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(kShortBlockFrames, frames - done);
        const auto got = std::size_t(sf_readf_short(file_.get(), shorts_.data(), sf_count_t(want)));
        double* to = interleaved + done * channels;
        for (std::size_t i = 0; i < got * channels; ++i)
            to[i] = shorts_[i] * (1.0 / 32768.0);
        done += got;
        if (got < want)
            break;
    }
    return done;
}

std::size_t Reader::read(double* out, std::size_t frames) {
    if (!file_ || frames == 0)
        return 0;
    const QuietDecoders quiet(chatty_);
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    if (channels == 1)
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
                               const std::function<void(const double*, std::size_t)>& each) {
    std::vector<double> block(blockFrames);
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = read(block.data(), block.size());
        if (got > 0)
            each(block.data(), got);
        total += got;
        if (got < block.size())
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

std::optional<double> Reader::highestOfIntegers() {
    const int encoding = info_.format & SF_FORMAT_SUBMASK;
    const bool integers = encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8 ||
                          encoding == SF_FORMAT_PCM_16 || encoding == SF_FORMAT_PCM_24 ||
                          encoding == SF_FORMAT_PCM_32;
    if (!exact() || !integers || !seek(0))
        return std::nullopt;
    const QuietDecoders quiet(chatty_);
    const auto channels = std::size_t(info_.channels);
    constexpr std::size_t kFrames = std::size_t(1) << 15;
    std::uint64_t frames = 0;
    // The highest sum of a frame's channels, each as libsndfile gives it as an int
    // (the sample in the top bits, whatever its width).
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    if (encoding == SF_FORMAT_PCM_16 && channels == 1) {
        std::vector<short> block(kFrames);
        short top = std::numeric_limits<short>::min();
        for (;;) {
            const auto got =
                std::size_t(sf_read_short(file_.get(), block.data(), sf_count_t(kFrames)));
            for (std::size_t i = 0; i < got; ++i)
                top = block[i] > top ? block[i] : top;
            frames += got;
            if (got < kFrames)
                break;
        }
        highest = std::int64_t(top) * 65536;
    } else {
        std::vector<int> block(kFrames * channels);
        for (;;) {
            const auto got =
                std::size_t(sf_readf_int(file_.get(), block.data(), sf_count_t(kFrames)));
            for (std::size_t f = 0; f < got; ++f) {
                std::int64_t sum = 0;
                for (std::size_t c = 0; c < channels; ++c)
                    sum += block[f * channels + c];
                highest = sum > highest ? sum : highest;
            }
            frames += got;
            if (got < kFrames)
                break;
        }
    }
    if (frames != *claimedFrames())
        return std::nullopt;
    if (frames == 0)
        return 0.0;
    // As read: each value times 2^-31 (exact), summed in order (exact, well within a
    // double's 53 bits), divided by the channel count.
    double level = double(highest) * 0x1p-31;
    if (channels > 1)
        level = level / double(channels);
    return level > 0.0 ? level : 0.0;
}

std::string shortfallWarning(const std::string& name, std::uint64_t delivered,
                             std::uint64_t claimed) {
    return name + " ends after " + std::to_string(delivered) + " of " + std::to_string(claimed) +
           " frames; the rest is missing";
}

std::string rateWarning(const std::string& name, int rate) {
    return name + " is " + std::to_string(rate) +
           " Hz; wavfx measures, plays and saves at 44100 Hz";
}

std::vector<std::string> readWarnings(const std::string& name, const Reader& reader,
                                      std::uint64_t delivered) {
    std::vector<std::string> warnings;
    if (const auto claimed = reader.claimedFrames(); claimed && delivered < *claimed)
        warnings.push_back(shortfallWarning(name, delivered, *claimed));
    if (reader.ok() && reader.info().samplerate != 44100)
        warnings.push_back(rateWarning(name, reader.info().samplerate));
    return warnings;
}

bool fitsInMemory(std::uint64_t frames) { return frames <= maxFramesInMemory(); }

ReadResult readFile(const std::string& path) {
    Reader reader(path);
    ReadResult result;
    if (!reader.ok()) {
        result.error = reader.error();
        return result;
    }
    Samples& samples = result.samples;
    if (reader.exact()) {
        // The header's count is what the file holds: one allocation.
        if (!fitsInMemory(*reader.claimedFrames()))
            throw std::bad_array_new_length();
        samples.resize(std::size_t(*reader.claimedFrames()));
        samples.resize(reader.read(samples.data(), samples.size()));
    } else {
        // A claim the data may not back: memory grows with what is read.
        for (;;) {
            const std::size_t held = samples.size();
            if (held + kGrowFrames > samples.capacity())
                samples.reserve(std::max(2 * samples.capacity(), held + kGrowFrames));
            samples.resize(held + kGrowFrames);
            const std::size_t got = reader.read(samples.data() + held, kGrowFrames);
            samples.resize(held + got);
            if (got < kGrowFrames)
                break;
        }
        samples.shrink_to_fit();
    }
    result.info = reader.info();
    result.warnings = readWarnings(path, reader, samples.size());
    return result;
}

namespace {

// The RIFF size field counts the whole file less 8 bytes in 32 bits; the margin leaves
// room for the header chunks.
bool needsRf64(std::uint64_t samples) {
    constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;
    return samples > kMaxWavDataBytes / sizeof(double);
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

template <class T> void putLittleEndian(std::vector<unsigned char>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<unsigned char>((std::uint64_t(value) >> (8 * i)) & 0xFF));
}

void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

SF_INFO savedFileInfo(std::uint64_t samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = (needsRf64(samples) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_DOUBLE;
    return info;
}

std::vector<unsigned char> savedFileHeader(std::uint64_t samples) {
    const std::uint64_t dataBytes = samples * sizeof(double);
    const bool rf64 = needsRf64(samples);
    std::vector<unsigned char> h;
    h.reserve(80);
    putTag(h, rf64 ? "RF64" : "RIFF");
    // RIFF: the WAVE tag, fmt, fact and the data chunk's header; RF64: WAVE, ds64, fmt.
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu : std::uint32_t(50 + dataBytes));
    putTag(h, "WAVE");
    if (rf64) {
        putTag(h, "ds64");
        putLittleEndian<std::uint32_t>(h, 28);
        putLittleEndian<std::uint64_t>(h, 74 + dataBytes);
        putLittleEndian<std::uint64_t>(h, dataBytes);
        putLittleEndian<std::uint64_t>(h, samples);
        putLittleEndian<std::uint32_t>(h, 0);
    }
    putTag(h, "fmt ");
    putLittleEndian<std::uint32_t>(h, 18);
    putLittleEndian<std::uint16_t>(h, 3); // IEEE float
    putLittleEndian<std::uint16_t>(h, 1);
    putLittleEndian<std::uint32_t>(h, 44100);
    putLittleEndian<std::uint32_t>(h, 44100 * sizeof(double));
    putLittleEndian<std::uint16_t>(h, sizeof(double));
    putLittleEndian<std::uint16_t>(h, 64);
    putLittleEndian<std::uint16_t>(h, 0);
    if (!rf64) {
        putTag(h, "fact");
        putLittleEndian<std::uint32_t>(h, 4);
        putLittleEndian<std::uint32_t>(h, std::uint32_t(samples));
    }
    putTag(h, "data");
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu : std::uint32_t(dataBytes));
    return h;
}

Writer::Writer(const std::string& path, std::uint64_t samples) : promised_(samples) {
    if (path.empty()) {
        error_ = "no file name given";
        return;
    }
    target_ = path;
    struct stat existing {};
    const bool exists = !isStandardStream(path) && ::stat(path.c_str(), &existing) == 0;
    if (isStandardStream(path)) {
        inPlace_ = true;
        ownsFd_ = false;
        fd_ = STDOUT_FILENO;
    } else if (exists && !S_ISREG(existing.st_mode)) {
        // A pipe or a device cannot be replaced by a rename: it is written in place.
        inPlace_ = true;
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            error_ = systemError("cannot open");
    } else {
        replacing_ = exists;
        // Saving through a link replaces the file it points at, not the link.
        if (replacing_) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target_ = real;
                std::free(real);
            }
        }
        createBeside(target_, replacing_ ? existing.st_mode & 07777 : newFileMode());
    }
    if (!error_.empty())
        return;
    if (inPlace_) {
        // Nothing can go back to complete the header: it is written whole, first.
        const std::vector<unsigned char> header = savedFileHeader(samples);
        writeBytes(header.data(), header.size());
        return;
    }
    SF_INFO info = savedFileInfo(samples);
    file_ = SndFile(sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE));
    if (!file_)
        error_ = sf_strerror(nullptr);
}

// A new file in the target's folder under a short hidden name, so that a name as long
// as the folder allows still has room beside it. Signals are held while it is created
// and registered, so that one cannot leave it behind unregistered.
void Writer::createBeside(const std::string& path, mode_t mode) {
    temp_ = folderOf(path) + "/.wavfx-XXXXXX";
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    const int savedErrno = errno;
    if (fd_ >= 0)
        tempSlot_ = registerTempFile(temp_.c_str());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = savedErrno;
    if (fd_ < 0) {
        temp_.clear();
        error_ = systemError("cannot create a file beside it");
    } else if (::fchmod(fd_, mode) != 0) {
        error_ = systemError("cannot set permissions");
    }
}

Writer::~Writer() {
    file_.close();
    if (fd_ >= 0 && ownsFd_)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    forgetTempFile(tempSlot_);
}

bool Writer::writeBytes(const void* data, std::size_t size) {
    if (writeFully(fd_, data, size))
        return true;
    error_ = systemError("cannot write");
    return false;
}

bool Writer::write(const double* x, std::size_t count) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "samples are written to streams in the machine's byte order");
    if (!error_.empty())
        return false;
    if (inPlace_) {
        if (writeBytes(x, count * sizeof(double)))
            written_ += count;
    } else if (sf_write_double(file_.get(), x, sf_count_t(count)) != sf_count_t(count)) {
        error_ = sf_strerror(file_.get());
    } else {
        written_ += count;
    }
    return error_.empty();
}

std::string Writer::commit() {
    if (!error_.empty())
        return error_;
    if (written_ != promised_)
        error_ = "the result ended after " + std::to_string(written_) + " of " +
                 std::to_string(promised_) + " samples";
    // The library completes the header on closing.
    if (const int rc = file_.close(); rc != 0 && error_.empty())
        error_ = sf_error_number(rc);
    // The old file is only replaced by data that is known to be on disk.
    if (error_.empty() && replacing_ && ::fsync(fd_) != 0)
        error_ = systemError("cannot flush");
    if (ownsFd_ && ::close(std::exchange(fd_, -1)) != 0 && error_.empty())
        error_ = systemError("cannot close");
    if (error_.empty() && !temp_.empty()) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0)
            error_ = systemError("cannot replace");
        else
            temp_.clear();
    }
    return error_;
}

std::string writeFile(const std::string& path, const Samples& samples) {
    Writer writer(path, samples.size());
    writer.write(samples.data(), samples.size());
    return writer.commit();
}

} // namespace wav
