#pragma once

#include "base/samples.h"
#include "qt_printers.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace fixtures {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "wavfx-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Writes a sound file through libsndfile: `values` are interleaved frames.
inline bool writeSound(const std::string& path, int format, int channels, int rate,
                       const std::vector<double>& values) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto count = sf_count_t(values.size());
    const bool written = sf_write_double(file, values.data(), count) == count;
    return sf_close(file) == 0 && written;
}

// A file's frames as libsndfile reads them, interleaved; `info` receives its header.
inline std::vector<double> framesOf(const std::string& path, SF_INFO& info) {
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<double> frames(std::size_t(info.frames * info.channels));
    frames.resize(std::size_t(sf_readf_double(file, frames.data(), info.frames) * info.channels));
    sf_close(file);
    return frames;
}

// An RF64 file of 16-bit mono samples whose data is `dataBytes` of zeros, written
// sparse: a sound far larger than memory that takes no room on disk.
// A file's bytes, whole.
inline std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline bool writeSparseRf64(const std::string& path, std::uint64_t dataBytes) {
    std::vector<unsigned char> h;
    auto put = [&h](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
    tag("RF64");
    put(0xFFFFFFFF, 4);
    tag("WAVE");
    tag("ds64");
    put(28, 4);
    put(dataBytes + 72, 8);
    put(dataBytes, 8);
    put(dataBytes / 2, 8);
    put(0, 4);
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(0xFFFFFFFF, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    const bool sized = ::ftruncate(::fileno(f), off_t(h.size() + dataBytes)) == 0;
    return std::fclose(f) == 0 && written && sized;
}

// The low `bytes` bytes of `value`, most significant first, as AIFF writes its numbers.
inline std::string bigEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(value >> (8 * i));
    return out;
}
// An AIFF chunk: its id, its size, its body and a pad byte where the size is odd.
inline std::string aiffChunk(const std::string& id, const std::string& body) {
    return id + bigEndian(std::uint32_t(body.size()), 4) + body +
           (body.size() % 2 ? std::string(1, '\0') : "");
}
// 44100 Hz as COMM states a rate, an 80-bit float.
inline const std::string kAiff44100 = std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);

inline Samples samples(std::initializer_list<double> values) { return Samples(values); }
inline Samples samples(const std::vector<double>& values) {
    return Samples(values.begin(), values.end());
}
inline std::vector<double> values(const Samples& s) {
    return std::vector<double>(s.begin(), s.end());
}

inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Values that trip up reorderings and shortcuts: signed zeros, NaN, infinities,
// subnormals, ties for the extremes, values beyond full scale.
inline std::vector<double> adversarialValues() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    return {0.0,    -0.0, 0.5,  -0.5, 0.5,  1.0,   -1.0, 1.5,   -2.0,  tiny, -tiny,
            1e-310, nan,  0.25, -2.0, 1.5,  inf,   -inf, 0.1,   0.2,   0.3,  1e300,
            -1e300, 3e-5, -0.0, 0.0,  0.75, 0.125, -0.0, 1e-20, -1e-20};
}

// A deterministic sound of `n` ordinary sample values in -1..1.
inline Samples noise(std::size_t n, std::uint32_t seed = 1) {
    Samples s(n);
    std::uint32_t state = seed;
    for (double& x : s) {
        state = state * 1664525u + 1013904223u;
        x = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
    }
    return s;
}

} // namespace fixtures
