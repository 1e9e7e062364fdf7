#include "sound_file/loading.h"

#include "base/fresh_pages.h"
#include "base/memory_fit.h"
#include "sound_file/read_warnings.h"
#include "sound_file/reader.h"

#include <algorithm>
#include <new>

namespace wavfx {

namespace {

// A file of unknown length is read into memory in blocks of this many frames.
constexpr std::size_t kGrowFrames = std::size_t(1) << 16;

} // namespace

ReadResult loadSound(const std::string& path, const Progress& progress, const SeenSamples& seen) {
    Reader reader(path);
    ReadResult result;
    if (!reader.ok()) {
        result.failure = reader.error();
        return result;
    }
    Samples& samples = result.samples;
    if (reader.exact()) {
        // libsndfile's count is what the file holds: one allocation.
        if (!fitsInMemory(reader.framesHeld()))
            throw std::bad_alloc();
        samples.resize(std::size_t(reader.framesHeld()));
        const PageBacker backing(samples.data(), samples.size() * sizeof(double));
        samples.resize(
            inStretches(samples.size(), progress, [&](std::size_t from, std::size_t count) {
                const std::size_t got = reader.read(samples.data() + from, count);
                if (seen && got > 0)
                    seen(samples.data() + from, got);
                return got;
            }));
    } else {
        // A claim the data may not back: memory grows with what is read.
        const std::optional<std::uint64_t> claim = reader.claimedFrames();
        for (;;) {
            const std::size_t held = samples.size();
            if (held + kGrowFrames > samples.capacity()) {
                // While it grows the old buffer is copied to the new.
                const std::size_t capacity = std::max(2 * samples.capacity(), held + kGrowFrames);
                if (!fitsInMemory(capacity))
                    throw std::bad_alloc();
                samples.reserve(capacity);
            }
            samples.resize(held + kGrowFrames);
            const std::size_t got = reader.read(samples.data() + held, kGrowFrames);
            samples.resize(held + got);
            if (seen && got > 0)
                seen(samples.data() + held, got);
            if (progress && claim && *claim > 0)
                progress(std::min(1.0, double(samples.size()) / double(*claim)));
            if (got < kGrowFrames)
                break;
        }
        samples.shrink_to_fit();
    }
    if (progress)
        progress(1.0);
    result.info = reader.info();
    result.warnings = readWarnings(path, reader, samples.size());
    return result;
}

} // namespace wavfx
