#include "sound_file/writer.h"

#include <cmath>

namespace wavfx {

Writer::Writer(const SF_INFO& info, std::uint64_t frames)
    : coding_(sampleCodingOf(info.format)), channels_(std::size_t(info.channels)),
      promised_(frames) {}

bool Writer::write(const double* x, std::size_t frames) {
    if (!error_.empty())
        return false;
    if (put(x, frames))
        written_ += frames;
    return error_.empty();
}

void Writer::dither(std::uint64_t seed) { dither_.emplace(seed); }

const std::int32_t* Writer::integers(const double* x, std::size_t count) {
    integers_.resize(count);
    if (dither_) {
        // A uniform draw in [0, 1) from the generator's top 53 bits.
        const auto uniform = [this] { return double((*dither_)() >> 11) * 0x1p-53; };
        const double step = std::ldexp(1.0, 1 - coding_.bits);
        dithered_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double a = uniform();
            dithered_[i] = x[i] + (a - uniform()) * step;
        }
        x = dithered_.data();
    }
    clipped_ += quantize(x, count, coding_.bits, integers_.data());
    return integers_.data();
}

void Writer::checkComplete() {
    if (written_ != promised_)
        fail("the result ended after " + std::to_string(written_) + " of " +
             std::to_string(promised_) + " frames");
}

} // namespace wavfx
