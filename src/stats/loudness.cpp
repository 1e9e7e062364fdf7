#include "stats/loudness.h"

#include "base/usable_cores.h"
#include "stats/true_peak.h"

#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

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

namespace {

// Samples of a channel kept before its stretch: more than its true peak's interpolator
// reaches back to (12 at four times, 24 at two).
constexpr std::size_t kPrimer = 256;

// What libebur128 measures: 1 to 64 channels at 16 Hz to 2,822,400 Hz.
constexpr std::size_t kMostChannels = 64;
constexpr unsigned long kLowestRate = 16, kHighestRate = 2822400;

// Threads that each run their part of a step when the step starts, and tell when all
// are done. A part that throws ends its step's part; the first exception is given to
// whoever waits for the step.
class Crew {
  public:
    // `threads`: at most that many; the caller runs the other parts.
    Crew(std::size_t size, std::size_t threads, std::function<void(std::size_t)> part)
        : part_(std::move(part)), size_(size) {
        // Room for every thread first: a vector growing under a thread started would
        // throw with that thread left reading a crew that is gone.
        threads_.reserve(std::min(size, threads));
        for (std::size_t i = 0; i < std::min(size, threads); ++i) {
            try {
                threads_.emplace_back([this, i] { work(i); });
            } catch (const std::exception&) { // no thread, or no memory for one
                break;                        // the caller runs the other parts
            }
        }
        done_ = threads_.size();
    }
    ~Crew() {
        wait();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        started_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    void start() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++step_;
            done_ = 0;
        }
        started_.notify_all();
        for (std::size_t i = threads_.size(); i < size_; ++i)
            run(i);
    }
    // Waits for the step's parts, then throws what the first that failed threw.
    void finish() {
        wait();
        std::exception_ptr failure;
        std::swap(failure, failure_);
        if (failure)
            std::rethrow_exception(failure);
    }

  private:
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this] { return done_ == threads_.size(); });
    }
    void run(std::size_t i) {
        try {
            part_(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
    void work(std::size_t i) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                started_.wait(lock, [&] { return stopping_ || step_ != seen; });
                if (stopping_)
                    return;
                seen = step_;
            }
            run(i);
            std::lock_guard<std::mutex> lock(mutex_);
            if (++done_ == threads_.size())
                ended_.notify_all();
        }
    }

    std::function<void(std::size_t)> part_;
    std::size_t size_; // parts, each a thread's where one could be started
    std::mutex mutex_;
    std::condition_variable started_, ended_;
    std::uint64_t step_ = 0;
    std::size_t done_; // of the threads' parts of the last step: all of them before the first
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

// The loudness range of EBU Tech 3342 (2016) from the short-term energies every 100 ms:
// those above -70 LUFS, then those above 20 LU below their mean, from the 10th to the
// 95th percentile (nearest rank). 0 where none passes.
double loudnessRange(std::vector<double> shortTerms) {
    const double absolute = energyOfLufs(-70.0);
    double sum = 0.0;
    std::size_t count = 0;
    for (const double e : shortTerms)
        if (e >= absolute)
            sum += e, ++count;
    if (count == 0)
        return 0.0;
    const double relative = sum / double(count) * std::pow(10.0, -20.0 / 10);
    shortTerms.erase(std::remove_if(shortTerms.begin(), shortTerms.end(),
                                    [&](double e) { return e < absolute || e < relative; }),
                     shortTerms.end());
    std::sort(shortTerms.begin(), shortTerms.end());
    const auto at = [&](double p) {
        return shortTerms[std::size_t(std::lround(double(shortTerms.size() - 1) * p))];
    };
    return lufsOfEnergy(at(0.95)) - lufsOfEnergy(at(0.10));
}

} // namespace

double energyOfLufs(double lufs) {
    return std::isinf(lufs) ? 0.0 : std::pow(10.0, (lufs + 0.691) / 10);
}
double lufsOfEnergy(double energy) { return -0.691 + 10 * std::log10(energy); }

ProgrammeLevel programmeLevel(const Loudness& loudness) {
    return {loudness.integrated, loudness.truePeak,
            std::make_shared<const std::vector<double>>(loudness.blockEnergies)};
}

double gatedLoudness(const std::vector<const std::vector<double>*>& blockEnergies, double factor) {
    const double absolute = energyOfLufs(-70.0);
    double sum = 0.0;
    std::uint64_t count = 0;
    for (const std::vector<double>* blocks : blockEnergies)
        for (const double e : *blocks)
            if (e * factor >= absolute)
                sum += e * factor, ++count;
    if (count == 0)
        return -HUGE_VAL;
    const double relative = sum / double(count) * std::pow(10.0, -10.0 / 10);
    sum = 0.0, count = 0;
    for (const std::vector<double>* blocks : blockEnergies)
        for (const double e : *blocks)
            if (e * factor >= relative)
                sum += e * factor, ++count;
    return count == 0 ? -HUGE_VAL : lufsOfEnergy(sum / double(count));
}

struct LoudnessMeter::Meters {
    struct Free {
        void operator()(ebur128_state* meter) const { ebur128_destroy(&meter); }
    };
    using Meter = std::unique_ptr<ebur128_state, Free>;
    Meter programme;
    // The highest momentary and short-term loudness, from the energies of the last 30
    // stretches of 100 ms, as libebur128 measures each.
    std::vector<double> tenths;
    std::uint64_t ticks = 0;
    double momentaryMax = -HUGE_VAL, shortTermMax = -HUGE_VAL;
    std::vector<double> blocks;     // the 400 ms blocks' energies, where they are kept
    std::vector<double> shortTerms; // the 3 s energies every 100 ms, for the range
    // Channel c's lane l: scratch[c * lanes + l], its samples, and its highest peaks.
    std::optional<TruePeakFilter> truePeak;
    struct Lane {
        std::vector<float> floats;
    };
    std::vector<Lane> scratch;
    std::vector<ChannelPeaks> highest;
    // Each channel's last kPrimer samples before the second being measured.
    std::vector<std::vector<double>> before;
    std::unique_ptr<Crew> crew;
    // A meter that could not take its frames (libebur128 out of memory): no figures.
    std::atomic<bool> failed{false};
};

LoudnessMeter::LoudnessMeter(std::size_t channels, unsigned long rate,
                             const std::vector<int>& positions, std::size_t lanes, bool keepBlocks,
                             bool alone)
    : channels_(channels), rate_(rate),
      lanes_(alone   ? 1
             : lanes ? lanes
                     : std::max<std::size_t>(1, (wavfx::usableCores() - 1) / channels)),
      keepBlocks_(keepBlocks), meters_(std::make_unique<Meters>()) {
    const CannotMeasure refused("libebur128 cannot measure " + std::to_string(channels) +
                                (channels == 1 ? " channel" : " channels") + " at " +
                                std::to_string(rate) + " Hz");
    // libebur128's own bounds; a meter within them that it does not make is memory it
    // could not have, not a sound it refuses.
    if (channels < 1 || channels > kMostChannels || rate < kLowestRate || rate > kHighestRate)
        throw refused;
    meters_->programme.reset(ebur128_init(unsigned(channels), rate, EBUR128_MODE_I));
    if (!meters_->programme)
        throw std::bad_alloc();
    for (std::size_t c = 0; c < channels; ++c)
        if (ebur128_set_channel(meters_->programme.get(), unsigned(c), positions[c]) !=
            EBUR128_SUCCESS)
            throw refused;
    meters_->tenths.assign(30, 0.0);
    meters_->truePeak.emplace(rate);
    meters_->scratch.resize(channels * lanes_);
    meters_->highest.resize(channels * lanes_);
    meters_->before.assign(channels, std::vector<double>(kPrimer, 0.0));
    filling_.resize(std::size_t(rate) * channels);
    const std::size_t parts = 1 + channels * lanes_;
    meters_->crew = std::make_unique<Crew>(parts, alone ? 0 : parts, [this](std::size_t part) {
        if (part == 0)
            measureProgramme();
        else
            measurePeaks(part - 1);
    });
}

// The crew's threads read the seconds handed to them and the meters: they end first,
// also when the meter is left on an exception while they measure.
LoudnessMeter::~LoudnessMeter() { meters_->crew.reset(); }

void LoudnessMeter::add(const double* frames, std::size_t count) {
    std::size_t values = count * channels_;
    while (values > 0) {
        const std::size_t n = std::min(values, filling_.size() - filled_);
        double* to = filling_.data() + filled_;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = frames[i];
            const bool finite = std::isfinite(x);
            to[i] = finite ? x : 0.0;
            nonFinite_ += !finite;
        }
        frames += n, values -= n, filled_ += n;
        if (filled_ == filling_.size())
            dispatch();
    }
}

// Hands the second filled to the crew, once it is done with the one before.
void LoudnessMeter::dispatch() {
    meters_->crew->finish();
    // What the lanes of the next second are primed with: the end of the one measured.
    const std::size_t count = measured_.size() / channels_;
    for (std::size_t c = 0; c < channels_ && count > 0; ++c) {
        std::vector<double>& before = meters_->before[c];
        const std::size_t kept = std::min(count, kPrimer);
        before.erase(before.begin(), before.begin() + std::ptrdiff_t(kept));
        for (std::size_t f = count - kept; f < count; ++f)
            before.push_back(measured_[f * channels_ + c]);
    }
    dispatched_ += count;
    measured_.assign(filling_.begin(), filling_.begin() + std::ptrdiff_t(filled_));
    filled_ = 0;
    if (measured_.empty())
        return;
    meters_->crew->start();
}

void LoudnessMeter::measureProgramme() {
    const std::size_t count = measured_.size() / channels_;
    const std::uint64_t from = dispatched_;
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t at = from + done;
        // The next 100 ms boundary after `at`: frame floor(k * rate / 10), k whole, which
        // at a rate that is not a multiple of 10 Hz can take two steps to pass `at`.
        std::uint64_t k = at * 10 / rate_ + 1, tick = k * rate_ / 10;
        while (tick <= at)
            tick = ++k * rate_ / 10;
        const auto piece = std::size_t(std::min<std::uint64_t>(tick - at, count - done));
        // A meter that could not take frames is left as it failed: libebur128 then keeps
        // its place in its buffer unsettled, and would write past the buffer's end.
        if (meters_->failed ||
            ebur128_add_frames_double(meters_->programme.get(), measured_.data() + done * channels_,
                                      piece) != EBUR128_SUCCESS) {
            meters_->failed = true;
            return;
        }
        done += piece;
        double tenth = 0.0;
        if (from + done != tick ||
            ebur128_loudness_window(meters_->programme.get(), 100, &tenth) != EBUR128_SUCCESS)
            continue;
        Meters& m = *meters_;
        m.tenths[m.ticks++ % 30] = energyOfLufs(tenth);
        const auto meanOfLast = [&](std::size_t n) {
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                sum += m.tenths[(m.ticks - 1 - i) % 30];
            return sum / double(n);
        };
        if (m.ticks >= 4) {
            const double block = meanOfLast(4);
            m.momentaryMax = std::max(m.momentaryMax, lufsOfEnergy(block));
            if (keepBlocks_)
                m.blocks.push_back(block);
        }
        if (m.ticks >= 30) {
            m.shortTerms.push_back(meanOfLast(30));
            m.shortTermMax = std::max(m.shortTermMax, lufsOfEnergy(m.shortTerms.back()));
        }
    }
}

void LoudnessMeter::measurePeaks(std::size_t lane) {
    const std::size_t c = lane / lanes_, l = lane % lanes_;
    const std::size_t count = measured_.size() / channels_;
    const std::size_t first = count * l / lanes_, end = count * (l + 1) / lanes_;
    if (first == end)
        return;
    // The interpolator's history before the stretch, then the stretch, as floats; the
    // stretch's own peak of its samples as they are.
    const TruePeakFilter& filter = *meters_->truePeak;
    const std::size_t history = filter.history();
    std::vector<float>& floats = meters_->scratch[lane].floats;
    floats.resize(history + end - first);
    const std::vector<double>& before = meters_->before[c];
    for (std::size_t i = 0; i < history; ++i) {
        const std::ptrdiff_t f =
            std::ptrdiff_t(first) - std::ptrdiff_t(history) + std::ptrdiff_t(i);
        floats[i] = float(f < 0 ? before[std::size_t(std::ptrdiff_t(kPrimer) + f)]
                                : measured_[std::size_t(f) * channels_ + c]);
    }
    double samplePeak = 0.0;
    for (std::size_t f = first; f < end; ++f) {
        const double x = measured_[f * channels_ + c];
        samplePeak = std::max(samplePeak, std::fabs(x));
        floats[history + f - first] = float(x);
    }
    const double truePeak = filter.peakOf(floats.data(), end - first, samplePeak);
    ChannelPeaks& highest = meters_->highest[lane];
    highest.truePeak = std::max(highest.truePeak, truePeak);
    highest.samplePeak = std::max(highest.samplePeak, samplePeak);
}

Loudness LoudnessMeter::finish() {
    dispatch(); // the last second, begun
    dispatch(); // and counted
    if (meters_->failed)
        throw CannotMeasure("libebur128 could not take its frames (out of memory)");
    Loudness result{};
    double value = 0.0;
    result.integrated = ebur128_loudness_global(meters_->programme.get(), &value) == EBUR128_SUCCESS
                            ? value
                            : -HUGE_VAL;
    result.range = loudnessRange(std::move(meters_->shortTerms));
    result.momentaryMax = meters_->momentaryMax;
    result.shortTermMax = meters_->shortTermMax;
    for (std::size_t c = 0; c < channels_; ++c) {
        ChannelPeaks peaks;
        for (std::size_t l = 0; l < lanes_; ++l) {
            peaks.truePeak = std::max(peaks.truePeak, meters_->highest[c * lanes_ + l].truePeak);
            peaks.samplePeak =
                std::max(peaks.samplePeak, meters_->highest[c * lanes_ + l].samplePeak);
        }
        result.channels.push_back(peaks);
        result.truePeak = std::max(result.truePeak, peaks.truePeak);
        result.samplePeak = std::max(result.samplePeak, peaks.samplePeak);
    }
    result.frames = dispatched_;
    result.nonFinite = nonFinite_;
    result.blockEnergies = std::move(meters_->blocks);
    return result;
}
