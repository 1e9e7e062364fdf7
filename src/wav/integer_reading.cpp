// The reader's integer paths: where a file holds plain PCM, its integers are read and
// turned into the very doubles libsndfile would give, faster than libsndfile does.
#include "wav/reader.h"

#include "wav/quiet_decoders.h"

#include <algorithm>
#include <limits>

namespace wav {

namespace {

// 16-bit samples are read this many frames at a time.
constexpr std::size_t kShortBlockFrames = std::size_t(1) << 15;

} // namespace

// 16-bit PCM in an uncompressed container is read as the integers it holds and scaled
// here: libsndfile's own scaling (times 1/32768, exact) gives the same bits, but it
// reads such a file 8 KiB at a time.
std::size_t Reader::readShortFrames(double* interleaved, std::size_t frames) {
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

} // namespace wav
