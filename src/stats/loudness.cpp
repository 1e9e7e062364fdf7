#include "stats/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// WAVE channel mask bits (speaker positions), in the order the channels carry them.
enum Speaker : std::uint32_t {
    FrontLeft = 1u << 0,
    FrontRight = 1u << 1,
    FrontCenter = 1u << 2,
    LowFrequency = 1u << 3,
    BackLeft = 1u << 4,
    BackRight = 1u << 5,
    FrontLeftOfCenter = 1u << 6,
    FrontRightOfCenter = 1u << 7,
    BackCenter = 1u << 8,
    SideLeft = 1u << 9,
    SideRight = 1u << 10,
    TopCenter = 1u << 11,
    TopFrontLeft = 1u << 12,
    TopFrontCenter = 1u << 13,
    TopFrontRight = 1u << 14,
    TopBackLeft = 1u << 15,
    TopBackCenter = 1u << 16,
    TopBackRight = 1u << 17,
};

// A speaker's BS.1770 position. Back speakers are the surrounds (110 degrees) of a layout
// without side speakers, as 5.1 has them; beside side speakers they stand at 135.
int positionOf(std::uint32_t speaker, bool sides) {
    switch (speaker) {
    case FrontLeft:
    case FrontLeftOfCenter:
        return EBUR128_Mp030;
    case FrontRight:
    case FrontRightOfCenter:
        return EBUR128_Mm030;
    case FrontCenter:
        return EBUR128_Mp000;
    case LowFrequency:
        return EBUR128_UNUSED;
    case BackLeft:
        return sides ? EBUR128_Mp135 : EBUR128_Mp110;
    case BackRight:
        return sides ? EBUR128_Mm135 : EBUR128_Mm110;
    case BackCenter:
        return EBUR128_Mp180;
    case SideLeft:
        return EBUR128_Mp090;
    case SideRight:
        return EBUR128_Mm090;
    case TopCenter:
    case TopFrontCenter:
        return EBUR128_Up000;
    case TopFrontLeft:
        return EBUR128_Up030;
    case TopFrontRight:
        return EBUR128_Um030;
    case TopBackLeft:
        return EBUR128_Up135;
    case TopBackCenter:
        return EBUR128_Up180;
    case TopBackRight:
        return EBUR128_Um135;
    default:
        return EBUR128_Mp030; // a position the mask does not name: counted as a front one
    }
}

// The masks of the usual layouts, by channel count: WAVE's defaults.
std::uint32_t usualMask(std::size_t channels) {
    switch (channels) {
    case 2:
        return FrontLeft | FrontRight;
    case 3:
        return FrontLeft | FrontRight | FrontCenter;
    case 4:
        return FrontLeft | FrontRight | BackLeft | BackRight;
    case 5:
        return FrontLeft | FrontRight | FrontCenter | BackLeft | BackRight;
    case 6:
        return FrontLeft | FrontRight | FrontCenter | LowFrequency | BackLeft | BackRight;
    case 7:
        return FrontLeft | FrontRight | FrontCenter | LowFrequency | BackCenter | SideLeft |
               SideRight;
    case 8:
        return FrontLeft | FrontRight | FrontCenter | LowFrequency | BackLeft | BackRight |
               SideLeft | SideRight;
    default:
        return 0;
    }
}

} // namespace

std::vector<int> bs1770Channels(std::size_t channels, std::optional<std::uint32_t> mask,
                                bool dualMono) {
    if (channels == 1 && (!mask || *mask == FrontCenter || *mask == 0))
        return {dualMono ? EBUR128_DUAL_MONO : EBUR128_Mp000};
    const std::uint32_t speakers = mask && *mask != 0 ? *mask : usualMask(channels);
    const bool sides = (speakers & (SideLeft | SideRight)) != 0;
    std::vector<int> positions;
    for (std::uint32_t bit = 1; bit != 0 && positions.size() < channels; bit <<= 1)
        if (speakers & bit)
            positions.push_back(positionOf(bit, sides));
    positions.resize(channels, EBUR128_Mp030);
    return positions;
}

struct LoudnessMeter::Meters {
    struct Free {
        void operator()(ebur128_state* meter) const { ebur128_destroy(&meter); }
    };
    using Meter = std::unique_ptr<ebur128_state, Free>;
    Meter programme;
    std::vector<Meter> peaks;
    std::vector<std::vector<double>> channels; // each channel's samples, taken out of the frames
};

LoudnessMeter::LoudnessMeter(std::size_t channels, unsigned long rate,
                             const std::vector<int>& positions)
    : channels_(channels), rate_(rate), meters_(std::make_unique<Meters>()),
      momentaryMax_(-HUGE_VAL), shortTermMax_(-HUGE_VAL) {
    const std::invalid_argument refused("libebur128 cannot measure " + std::to_string(channels) +
                                        " channels at " + std::to_string(rate) + " Hz");
    meters_->programme.reset(
        ebur128_init(unsigned(channels), rate, EBUR128_MODE_I | EBUR128_MODE_LRA));
    if (!meters_->programme)
        throw refused;
    for (std::size_t c = 0; c < channels; ++c)
        if (ebur128_set_channel(meters_->programme.get(), unsigned(c), positions[c]) !=
            EBUR128_SUCCESS)
            throw refused;
    // Each channel's peaks on a meter of its own: a channel's true peak is its own
    // samples' alone, so that the channels can be measured at once.
    for (std::size_t c = 0; c < channels; ++c) {
        meters_->peaks.emplace_back(ebur128_init(1, rate, EBUR128_MODE_TRUE_PEAK));
        if (!meters_->peaks.back())
            throw refused;
    }
    meters_->channels.resize(channels);
}

// The measures running read the frames and the meters: they end first.
LoudnessMeter::~LoudnessMeter() {
    for (std::future<void>& task : running_)
        if (task.valid())
            task.wait();
}

void LoudnessMeter::add(const double* frames, std::size_t count) {
    for (std::size_t i = 0; i < count * channels_; ++i) {
        const double x = frames[i];
        if (std::isfinite(x)) {
            filling_.push_back(x);
        } else {
            filling_.push_back(0.0);
            ++nonFinite_;
        }
        if (filling_.size() == rate_ * channels_)
            dispatch();
    }
}

void LoudnessMeter::wait() {
    for (std::future<void>& task : running_)
        task.get();
    running_.clear();
}

// Hands the second filled to the meters, once they are done with the one before.
void LoudnessMeter::dispatch() {
    wait();
    std::swap(filling_, measured_);
    filling_.clear();
    const std::size_t count = measured_.size() / channels_;
    const std::uint64_t from = dispatched_;
    dispatched_ += count;
    running_.push_back(std::async(std::launch::async, [this, count, from] {
        // The highest momentary and short-term loudness, taken every 100 ms of the sound
        // once a whole window has been measured.
        std::size_t done = 0;
        while (done < count) {
            const std::uint64_t at = from + done;
            const std::uint64_t tick = (at * 10 / rate_ + 1) * rate_ / 10;
            const auto piece = std::size_t(std::min<std::uint64_t>(tick - at, count - done));
            ebur128_add_frames_double(meters_->programme.get(), measured_.data() + done * channels_,
                                      piece);
            done += piece;
            const std::uint64_t fed = from + done;
            double value = 0.0;
            if (fed * 10 >= 4 * std::uint64_t(rate_) &&
                ebur128_loudness_momentary(meters_->programme.get(), &value) == EBUR128_SUCCESS)
                momentaryMax_ = std::max(momentaryMax_, value);
            if (fed >= 3 * std::uint64_t(rate_) &&
                ebur128_loudness_shortterm(meters_->programme.get(), &value) == EBUR128_SUCCESS)
                shortTermMax_ = std::max(shortTermMax_, value);
        }
    }));
    for (std::size_t c = 0; c < channels_; ++c)
        running_.push_back(std::async(std::launch::async, [this, c, count] {
            std::vector<double>& channel = meters_->channels[c];
            channel.resize(count);
            for (std::size_t f = 0; f < count; ++f)
                channel[f] = measured_[f * channels_ + c];
            ebur128_add_frames_double(meters_->peaks[c].get(), channel.data(), count);
        }));
}

Loudness LoudnessMeter::finish() {
    if (!filling_.empty())
        dispatch();
    wait();
    Loudness result{};
    double value = 0.0;
    result.integrated = ebur128_loudness_global(meters_->programme.get(), &value) == EBUR128_SUCCESS
                            ? value
                            : -HUGE_VAL;
    result.range =
        ebur128_loudness_range(meters_->programme.get(), &value) == EBUR128_SUCCESS ? value : 0;
    result.momentaryMax = momentaryMax_;
    result.shortTermMax = shortTermMax_;
    for (const Meters::Meter& meter : meters_->peaks) {
        ChannelPeaks peaks;
        ebur128_true_peak(meter.get(), 0, &peaks.truePeak);
        ebur128_sample_peak(meter.get(), 0, &peaks.samplePeak);
        result.channels.push_back(peaks);
        result.truePeak = std::max(result.truePeak, peaks.truePeak);
        result.samplePeak = std::max(result.samplePeak, peaks.samplePeak);
    }
    result.frames = dispatched_;
    result.nonFinite = nonFinite_;
    return result;
}
