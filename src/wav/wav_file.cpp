#include "wav/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A damaged header can claim billions of frames in a file of a few bytes. The kernel
// grants such an allocation on credit and the zeros of the missing frames then exhaust
// it. Every use of the samples holds them beside a result of like size (the processed
// copy, an effect's output), so a claim that could not be held twice in the memory the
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

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

Reader::Reader(const std::string& path) {
    SF_INFO info{};
    file_ = SndFile(sf_open(path.c_str(), SFM_READ, &info));
    if (file_)
        info_ = info;
    else
        error_ = sf_strerror(nullptr);
}

std::size_t Reader::read(double* out, std::size_t frames) {
    if (!file_ || frames == 0)
        return 0;
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    if (channels == 1)
        return static_cast<std::size_t>(sf_read_double(file_.get(), out, sf_count_t(frames)));

    if (interleaved_.empty())
        interleaved_.resize(kMixBlockFrames * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(kMixBlockFrames, frames - done);
        const auto got = static_cast<std::size_t>(
            sf_readf_double(file_.get(), interleaved_.data(), sf_count_t(want)));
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

FrameStream::FrameStream(Reader& reader) : reader_(reader), remaining_(reader.frames()) {}

std::size_t FrameStream::next(double* block, std::size_t capacity) {
    const auto want = std::size_t(std::min<std::uint64_t>(remaining_, capacity));
    const std::size_t got = delivering_ ? reader_.read(block, want) : 0;
    if (got < want) {
        delivering_ = false;
        std::fill(block + got, block + want, 0.0);
    }
    remaining_ -= want;
    return want;
}

bool fitsInMemory(std::uint64_t frames) { return frames <= maxFramesInMemory(); }

bool Reader::seek(std::uint64_t frame) {
    return file_ && sf_seek(file_.get(), sf_count_t(frame), SEEK_SET) == sf_count_t(frame);
}

ReadResult readFile(const std::string& path) {
    Reader reader(path);
    ReadResult result;
    if (!reader.ok()) {
        result.error = reader.error();
        return result;
    }
    if (!fitsInMemory(reader.frames()))
        throw std::bad_array_new_length();
    result.samples.resize(std::size_t(reader.frames()));
    const std::size_t got = reader.read(result.samples.data(), result.samples.size());
    std::fill(result.samples.begin() + std::ptrdiff_t(got), result.samples.end(), 0.0);
    result.info = reader.info();
    return result;
}

SF_INFO savedFileInfo(std::size_t samples) {
    // The RIFF size field counts the whole file less 8 bytes in 32 bits; the margin
    // leaves room for the header chunks.
    constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    const bool large = std::uint64_t(samples) > kMaxWavDataBytes / sizeof(double);
    info.format = (large ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_DOUBLE;
    return info;
}

namespace {

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

Writer::Writer(const std::string& path, std::uint64_t samples) {
    if (path.empty()) {
        error_ = "no file name given";
        return;
    }
    target_ = path;
    struct stat existing {};
    replacing_ = ::stat(path.c_str(), &existing) == 0;
    if (replacing_ && !S_ISREG(existing.st_mode)) {
        // A device or a pipe cannot be replaced by a rename: it is written in place.
        replacing_ = false;
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            error_ = systemError("cannot open");
    } else {
        // Saving through a link replaces the file it points at, not the link.
        if (replacing_) {
            if (char* real = ::realpath(path.c_str(), nullptr)) {
                target_ = real;
                std::free(real);
            }
        }
        temp_ = target_ + ".XXXXXX";
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            temp_.clear();
            error_ = systemError("cannot create a file beside it");
        } else if (::fchmod(fd_, replacing_ ? existing.st_mode & 07777 : newFileMode()) != 0) {
            error_ = systemError("cannot set permissions");
        }
    }
    if (!error_.empty())
        return;
    SF_INFO info = savedFileInfo(std::size_t(samples));
    file_ = SndFile(sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE));
    if (!file_)
        error_ = sf_strerror(nullptr);
}

Writer::~Writer() {
    file_.close();
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

bool Writer::write(const double* x, std::size_t count) {
    if (!error_.empty())
        return false;
    if (sf_write_double(file_.get(), x, sf_count_t(count)) != sf_count_t(count))
        error_ = sf_strerror(file_.get());
    return error_.empty();
}

std::string Writer::commit() {
    if (!error_.empty())
        return error_;
    // The library completes the header on closing.
    if (const int rc = file_.close())
        error_ = sf_error_number(rc);
    // The old file is only replaced by data that is known to be on disk.
    if (error_.empty() && replacing_ && ::fsync(fd_) != 0)
        error_ = systemError("cannot flush");
    if (::close(std::exchange(fd_, -1)) != 0 && error_.empty())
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
