// The reader's 16-bit paths: where a file holds 16-bit PCM, its integers are read and
// turned into the very doubles libsndfile would give, faster than libsndfile does.
#include "sound_file/reader.h"

#include "sound_file/quiet_decoders.h"

#include <algorithm>
#include <limits>

namespace wavfx {

namespace {

// 16-bit samples are read this many at a time (whole frames, at least 64 of them).
constexpr std::size_t kShortBlockSamples = std::size_t(1) << 16;

} // namespace

// 16-bit PCM in an uncompressed container is read as the integers it holds and scaled
// here: libsndfile's own scaling (times 1/32768, exact) gives the same bits, but it
// reads such a file 8 KiB at a time. Measured (wavfx-cli stats on ten minutes): 1.6
// times as fast for mono, 1.3 for stereo.
std::size_t Reader::readShortFrames(double* interleaved, std::size_t frames) {
    const auto channels = std::size_t(info_.channels);
    const std::size_t blockFrames = std::max<std::size_t>(64, kShortBlockSamples / channels);
    if (shorts_.empty())
        shorts_.resize(blockFrames * channels);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(blockFrames, frames - done);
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

// Measured (bench/run.sh's inputs, wavfx-cli apply amplify): a fifth faster for 16-bit
// mono; for other widths and for several channels, reading their integers was no faster
// than measuring the doubles, so they have no path of their own.
std::optional<double> Reader::highestOf16BitMono() {
    if (!exact() || (info_.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 || info_.channels != 1 ||
        !seek(0))
        return std::nullopt;
    const QuietDecoders quiet(chatty_);
    std::vector<short> block(kShortBlockSamples);
    std::uint64_t frames = 0;
    short top = std::numeric_limits<short>::min();
    for (;;) {
        const auto got =
            std::size_t(sf_read_short(file_.get(), block.data(), sf_count_t(kShortBlockSamples)));
        for (std::size_t i = 0; i < got; ++i)
            top = block[i] > top ? block[i] : top;
        frames += got;
        if (got < kShortBlockSamples)
            break;
    }
    position_ = frames;
    if (frames != framesHeld())
        return std::nullopt;
    if (frames == 0)
        return 0.0;
    // As read: the sample times 2^-15, exact.
    const double level = double(top) * 0x1p-15;
    return level > 0.0 ? level : 0.0;
}

} // namespace wavfx
