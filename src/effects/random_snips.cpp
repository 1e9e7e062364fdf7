// Random snips: 300 passes, each drawing a start s in 1..n and appending the snip
// x[s .. s+length) reps - 1 times when it fits inside the sound; snips that would run
// past the end add nothing. Sample 0 never starts a snip. An empty sound, or snips as
// long as the sound or longer, give an empty result.
#include "effects/effects.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kPasses = 300;

class SnipsRun : public EffectRun {
  public:
    SnipsRun(std::uint64_t n, const SnipParams& params, const RandomInt& randomInt)
        : n_(std::size_t(n)), length_(std::size_t(std::max(params.length, 0))),
          copies_(std::size_t(std::max(params.reps - 1, 0))) {
        // Starts are drawn as int: a sound longer than INT_MAX samples (13.5 hours) has
        // its snips drawn from its first INT_MAX samples.
        const int count = static_cast<int>(std::min<std::uint64_t>(n, INT_MAX));
        if (count == 0 || params.length < 1 || params.length >= count || params.reps < 2)
            return;
        starts_.reserve(kPasses);
        for (int pass = 0; pass < kPasses; ++pass) {
            const int s = randomInt(1, count);
            if (s <= count - params.length)
                starts_.push_back(std::size_t(s));
        }
    }

    std::uint64_t length() const override { return starts_.size() * copies_ * length_; }

    void flow(std::size_t from, std::size_t count, double* y, SoundSource& sound) override {
        if (count == 0)
            return;
        const SoundSpan whole = sound.cover(0, n_);
        const std::size_t perStart = copies_ * length_;
        for (std::size_t at = from, to = from + count; at < to;) {
            const std::size_t offset = at % length_;
            const std::size_t take = std::min(length_ - offset, to - at);
            const double* x = whole.data + (starts_[at / perStart] + offset - whole.first);
            y = std::copy_n(x, take, y);
            at += take;
        }
    }

  private:
    std::size_t n_;
    std::size_t length_;
    std::size_t copies_;
    std::vector<std::size_t> starts_;
};

std::unique_ptr<EffectRun> start(std::uint64_t n, double, const EffectSettings& settings,
                                 const Measured*) {
    if (settings.snipSeed)
        return std::make_unique<SnipsRun>(n, settings.snips, seededRandomInt(*settings.snipSeed));
    return std::make_unique<SnipsRun>(n, settings.snips, settings.randomInt);
}

// The result strings copies of snips from anywhere: a moment of the sound is in it
// nowhere, or in many places.
std::optional<std::uint64_t> noPlace(std::uint64_t, std::uint64_t, std::uint64_t,
                                     const EffectSettings&) {
    return std::nullopt;
}

} // namespace

const EffectHandler snipsEffect{"snips",
                                "repeat short snips cut from random places of the sound",
                                {{"--length", "L", "samples per snip", 50, 650,
                                  &field<&EffectSettings::snips, &SnipParams::length>},
                                 {"--reps", "R", "each snip is played R - 1 times", 1, 50,
                                  &field<&EffectSettings::snips, &SnipParams::reps>},
                                 {"--seed", "S", "makes the snips reproducible", 0, 4294967295.0,
                                  &field<&EffectSettings::snipSeed>}},
                                Reading::Anywhere,
                                Measure::None,
                                start,
                                noPlace,
                                false,
                                "no snip fits in the sound, or each is played 0 times"};

Samples randomSnips(const Samples& in, const SnipParams& params, const RandomInt& randomInt) {
    EffectSettings settings = with(&EffectSettings::snips, params);
    settings.randomInt = randomInt;
    return applyEffect(snipsEffect, settings, in);
}
