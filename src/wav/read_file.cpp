#include "wav/read_file.h"

#include "wav/memory_fit.h"
#include "wav/read_warnings.h"
#include "wav/reader.h"

#include <algorithm>
#include <new>

namespace wav {

namespace {

// A file of unknown length is read into memory in blocks of this many frames.
constexpr std::size_t kGrowFrames = std::size_t(1) << 16;

} // namespace

ReadResult readFile(const std::string& path) {
    Reader reader(path);
    ReadResult result;
    if (!reader.ok()) {
        result.error = reader.error();
        return result;
    }
    Samples& samples = result.samples;
    if (reader.exact()) {
        // libsndfile's count is what the file holds: one allocation.
        if (!fitsInMemory(reader.framesHeld()))
            throw std::bad_array_new_length();
        samples.resize(std::size_t(reader.framesHeld()));
        samples.resize(reader.read(samples.data(), samples.size()));
    } else {
        // A claim the data may not back: memory grows with what is read.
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
            if (got < kGrowFrames)
                break;
        }
        samples.shrink_to_fit();
    }
    result.info = reader.info();
    result.warnings = readWarnings(path, reader, samples.size());
    return result;
}

} // namespace wav
