#include "engine/sample_spool.h"

#include "base/failures.h"
#include "base/file_io.h"
#include "base/unnamed_file.h"
#include "formats/sample_coding.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Samples read back or widened this many at a time.
constexpr std::size_t kChunk = 1 << 16;

std::uint64_t bitsOf(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

} // namespace

SampleSpool::SampleSpool(int format) {
    // The width samples are written in; where it is narrower than an encoding's decoded
    // samples need (a packed codec taken as 16-bit), the spool turns to doubles.
    const wavfx::SampleCoding coding = wavfx::sampleCodingOf(format);
    width_ = std::size_t(coding.bits / 8);
    integers_ = coding.kind == wavfx::SampleCoding::Kind::Integer;
    wavfx::Made<wavfx::FileDescriptor> made = wavfx::unnamedTemporaryFile();
    if (!made.failure.empty())
        throw wavfx::ReadFailed(made.failure);
    file_ = std::move(made.value);
}

void SampleSpool::write(const void* data, std::size_t bytes) {
    if (!wavfx::writeFully(file_.get(), data, bytes))
        throw wavfx::ReadFailed(wavfx::systemError("cannot spool it to a temporary file"));
}

bool SampleSpool::narrowed(const double* x, std::size_t count) {
    bytes_.resize(count * width_);
    unsigned char* out = bytes_.data();
    if (!integers_) {
        for (std::size_t i = 0; i < count; ++i, out += 4) {
            const auto f = static_cast<float>(x[i]);
            if (bitsOf(double(f)) != bitsOf(x[i]))
                return false;
            std::memcpy(out, &f, 4);
        }
        return true;
    }
    const double scale = std::ldexp(1.0, int(8 * width_) - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = x[i] * scale;
        // An integer in range whose scaling back is the sample (-0.0 is not).
        if (!(v >= -scale && v < scale) || std::nearbyint(v) != v || (v == 0 && std::signbit(v)))
            return false;
        const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        for (std::size_t b = 0; b < width_; ++b)
            *out++ = static_cast<unsigned char>(n >> (8 * b));
    }
    return true;
}

void SampleSpool::append(const double* samples, std::size_t count) {
    if (width_ != 8 && !narrowed(samples, count))
        widen();
    if (width_ == 8)
        write(samples, count * sizeof(double));
    else
        write(bytes_.data(), count * width_);
    count_ += count;
}

void SampleSpool::widen() {
    SampleSpool wide(SF_FORMAT_DOUBLE);
    std::vector<double> chunk(kChunk);
    for (std::uint64_t from = 0; from < count_; from += kChunk) {
        const auto n = std::size_t(std::min<std::uint64_t>(kChunk, count_ - from));
        read(from, chunk.data(), n);
        wide.write(chunk.data(), n * sizeof(double));
    }
    file_ = std::move(wide.file_);
    width_ = 8;
    integers_ = false;
}

void SampleSpool::read(std::uint64_t from, double* out, std::size_t count) {
    const bool whole = width_ == 8;
    if (!whole)
        bytes_.resize(count * width_);
    void* into = whole ? static_cast<void*>(out) : bytes_.data();
    if (!wavfx::readFullyAt(file_.get(), into, count * width_, off_t(from * width_)))
        throw wavfx::ReadFailed(errno ? wavfx::systemError("cannot read its spool file")
                                      : "its spool file ended early");
    if (whole)
        return;
    const unsigned char* in = bytes_.data();
    if (!integers_) {
        for (std::size_t i = 0; i < count; ++i, in += 4) {
            float f;
            std::memcpy(&f, in, 4);
            out[i] = f;
        }
        return;
    }
    const double unit = std::ldexp(1.0, 1 - int(8 * width_));
    const unsigned shift = unsigned(32 - 8 * width_);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t n = 0;
        for (std::size_t b = 0; b < width_; ++b)
            n |= std::uint32_t(*in++) << (8 * b);
        // Sign-extends from the top byte stored.
        out[i] = double(std::int32_t(n << shift) >> shift) * unit;
    }
}
