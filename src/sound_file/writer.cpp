#include "sound_file/writer.h"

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

const std::int32_t* Writer::integers(const double* x, std::size_t count) {
    integers_.resize(count);
    clipped_ += quantize(x, count, coding_.bits, integers_.data());
    return integers_.data();
}

void Writer::checkComplete() {
    if (written_ != promised_)
        fail("the result ended after " + std::to_string(written_) + " of " +
             std::to_string(promised_) + " frames");
}

} // namespace wavfx
