#pragma once

#include "base/failures.h"
#include "base/progress.h"
#include "base/samples.h"
#include "stats/loudness.h"
#include "stats/stats_summary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Every effect is one handler of the same shape: its name and options as data, the
// length of its result, what it measures of the whole sound first, and a run that
// writes the result a block at a time from the samples it asks for. The window runs it
// over the sound held in memory; wavfx-cli runs the same handler over a file read a
// block at a time, so both give the same bits by construction.

// A uniform integer from the closed range a..b.
using RandomInt = std::function<int(int a, int b)>;

// Fresh randomness for every draw, seeded from the system's random bytes.
int get_rand_int(int a, int b);
// A reproducible source: the same seed gives the same draws.
RandomInt seededRandomInt(std::uint32_t seed);

struct EchoParams {
    int count = 4;          // only sets the trailing silence: 2 * count delays
    double delayMs = 300.0; // between the sound and its first echo
    double damp = 0.5;      // gain of the first echo
};

struct SnipParams {
    int length = 441; // samples per snip
    int reps = 15;    // each snip is appended reps - 1 times
};

// The parameters of every effect, each starting at the window's starting value.
struct EffectSettings {
    double normalizeDb = 0.0;
    // Normalize to an integrated loudness (LUFS) instead of a peak, its gain lowered
    // where the true peak would pass a ceiling (dBTP); the command line's alone.
    std::optional<double> normalizeLufs;
    std::optional<double> truePeakCeiling;
    // An album's level, which every sound of the album is given the gain of (--album).
    std::optional<ProgrammeLevel> album;
    double amplifyPeak = 0.5;
    EchoParams echo;
    double speedRate = 1.0;
    std::optional<int> speedQuality; // through libsoxr at this quality, band-limited
    std::optional<int> resampleRate;
    int resampleQuality = 4; // libsoxr's very high
    SnipParams snips;
    std::optional<std::uint32_t> snipSeed; // reproducible snips, drawn from this seed
    RandomInt randomInt = get_rand_int;    // the snips' draws when there is no seed
};

// One parameter of an effect as the command line sets it: its range, and the field of
// the settings it sets. Its default is the field's value in EffectSettings{}; a seed has
// none (without one, the draws are fresh).
struct EffectOption {
    using Number = double& (*)(EffectSettings&);
    using Whole = int& (*)(EffectSettings&);
    using Seed = std::optional<std::uint32_t>& (*)(EffectSettings&);
    using Optional = std::optional<double>& (*)(EffectSettings&);   // a number or none
    using OptionalWhole = std::optional<int>& (*)(EffectSettings&); // a whole one or none

    const char* name;        // "--db"
    const char* placeholder; // "D"
    const char* help;
    double min;
    double max;
    std::variant<Number, Whole, Seed, Optional, OptionalWhole> field;
    bool required = false; // an option without a default that must be given

    bool integer() const { return field.index() == 1 || field.index() == 2 || field.index() == 4; }
    bool hasDefault() const { return field.index() < 2; }
    // Sets the field to a value within the range (a whole number where integer()).
    void set(EffectSettings& settings, double value) const;
    double defaultValue() const;
};

// The part of a sound at hand: samples [first, end) of it, data[0] being sample
// `first`. The whole sound when it is held in memory; a window when it is read from a
// file as the result is written.
struct SoundSpan {
    const double* data = nullptr;
    std::size_t first = 0;
    std::size_t end = 0;
};

// The samples an effect reads, handed out as it asks for them.
class SoundSource {
  public:
    virtual ~SoundSource() = default;
    // A span holding samples [from, to) of the sound, from <= to <= the sound's length.
    // A source may hold only a window of the sound: `to - from` is then at most its
    // width, and the span is valid until the next call.
    virtual SoundSpan cover(std::size_t from, std::size_t to) = 0;
};

// A sound held whole in memory.
class MemorySource : public SoundSource {
  public:
    explicit MemorySource(const Samples& sound) : whole_{sound.data(), 0, sound.size()} {}
    SoundSpan cover(std::size_t, std::size_t) override { return whole_; }

  private:
    SoundSpan whole_;
};

// One application of an effect to one sound.
class EffectRun {
  public:
    virtual ~EffectRun() = default;
    virtual std::uint64_t length() const = 0;
    // How many samples before a result sample's own position the run reads.
    virtual std::size_t reach() const { return 0; }
    // Writes the result's samples [from, from + count) to y[0 .. count). Calls come in
    // order, each starting where the last one ended, but for a run that takes them in
    // any order.
    virtual void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) = 0;
    // Whether calls of flow may come in any order: each result sample is made from the
    // sound's sample at its own place alone, by a function that keeps nothing between
    // calls.
    virtual bool anyOrder() const { return false; }
};

// What a run needs to know of the whole sound before it starts, given in a statistics
// summary (a reader may fill in only the figures named). A sound of several channels
// runs one run a channel: a mean is each channel's own, while the levels are those of
// all channels together, so that one gain keeps the channels' balance.
enum class Measure {
    None,
    Mean,     // the mean of the run's own channel (the summary's sum and count)
    Levels,   // the highest and lowest level of all channels
    Highest,  // only the highest level of all channels (a reader may find it faster from the
              // file's own samples)
    Loudness, // the loudness of all channels together, as BS.1770 weighs them
};

// What a run is given of the whole sound: the summary its measure asks for, and the
// loudness where it asks for that.
struct Measured : StatsSummary {
    Measured() = default;
    explicit Measured(const StatsSummary& summary) : StatsSummary(summary) {}
    std::optional<Loudness> loudness;
};

// How a run reads its sound, which decides how a file is fed to it.
enum class Reading {
    Forwards,  // close behind (by its reach) or ahead of what it writes
    Backwards, // from the end to the start
    Anywhere,  // at random: the sound is held whole
    // Forwards, each result sample made from the sample at its own place alone, by one
    // function for every channel (one gain): the samples of all channels, interleaved,
    // are run as one sound.
    EachSample,
};

inline bool readsForwards(Reading reading) {
    return reading == Reading::Forwards || reading == Reading::EachSample;
}

// Where a result of m frames puts the moment at frame p (0 <= p <= n) of a sound of n
// frames: a cue point's new frame, none where the moment has no one place in it.
using PlaceOf = std::optional<std::uint64_t> (*)(std::uint64_t p, std::uint64_t n, std::uint64_t m,
                                                 const EffectSettings& settings);
// The place of an effect that moves nothing in time.
std::optional<std::uint64_t> samePlace(std::uint64_t p, std::uint64_t n, std::uint64_t m,
                                       const EffectSettings& settings);

struct EffectHandler {
    using Start = std::unique_ptr<EffectRun> (*)(std::uint64_t n, double rate,
                                                 const EffectSettings& settings,
                                                 const Measured* measured);
    // What the run is given of the whole sound with these settings, where they decide it.
    using MeasureWith = Measure (*)(const EffectSettings& settings);
    // The rate of the result of a sound at `rate`, for an effect that changes it.
    using RateOf = double (*)(double rate, const EffectSettings& settings);
    EffectHandler(const char* name, const char* about, std::vector<EffectOption> options,
                  Reading reading, Measure measure, Start start, PlaceOf place = samePlace,
                  bool keepsLevel = false, const char* emptyWhy = nullptr,
                  MeasureWith measureWith = nullptr, RateOf rateOf = nullptr)
        : name(name), about(about), options(std::move(options)), reading(reading), measure(measure),
          start(start), place(place), keepsLevel(keepsLevel), emptyWhy(emptyWhy),
          measureWith(measureWith), rateOf(rateOf) {}

    const char* name;  // as on the command line
    const char* about; // one line for --help
    std::vector<EffectOption> options;
    Reading reading;
    Measure measure; // what start() is given of the whole sound
    // Checks the settings (wavfx::SettingRefused for values the effect has no meaning for,
    // wavfx::ResultTooLong for a result longer than memory can count) and
    // starts a run over a sound of n samples at `rate` samples a second.
    Start start;
    PlaceOf place;
    // Whether the result's level and loudness are the sound's, so that tags that tell
    // them still hold.
    bool keepsLevel;
    // Why a result of a sound that is not empty can be empty; null where it cannot be.
    const char* emptyWhy;
    MeasureWith measureWith;
    RateOf rateOf;
    // What start() is given of the whole sound with `settings`.
    Measure measuring(const EffectSettings& settings) const {
        return measureWith ? measureWith(settings) : measure;
    }
};

// What is said of an empty result of a sound that is not empty (Change speed at rate 0,
// Random snips on a sound no snip fits in), which starts with kEmptyResult.
inline const std::string kEmptyResult = "the result is empty";
std::string emptyResultWarning(const EffectHandler& effect);

// Applies an effect to a sound held in memory, at the rate every sound of the window
// has. Throws std::bad_alloc, before it allocates, when the result would be longer than
// `maxSamples`.
// `progress`, when given, is told the part of the result written. `measured`, when
// given, is the summary of `in`, already taken: an effect that measures the sound uses it.
Samples applyEffect(const EffectHandler& effect, const EffectSettings& settings, const Samples& in,
                    std::uint64_t maxSamples = ~std::uint64_t(0), const Progress& progress = {},
                    const StatsSummary* measured = nullptr);

// An option's field of the settings (field<&EffectSettings::speedRate>), or a field of
// one of its parts (field<&EffectSettings::echo, &EchoParams::delayMs>).
template <auto Member> auto& field(EffectSettings& s) { return s.*Member; }
template <auto Part, auto Member> auto& field(EffectSettings& s) { return (s.*Part).*Member; }

// A run of the given kind, as a handler's start returns it.
template <class Run, class... Args> std::unique_ptr<EffectRun> runOf(Args&&... args) {
    return std::make_unique<Run>(std::forward<Args>(args)...);
}

// The starting settings with one field set, for running one effect.
template <class T, class V> EffectSettings with(T EffectSettings::*member, const V& value) {
    EffectSettings settings;
    settings.*member = value;
    return settings;
}
