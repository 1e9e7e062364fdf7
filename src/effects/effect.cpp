#include "effects/effect.h"

#include "base/fresh_pages.h"

#include <new>
#include <optional>

void EffectOption::set(EffectSettings& settings, double value) const {
    if (const auto* number = std::get_if<Number>(&field))
        (*number)(settings) = value;
    else if (const auto* whole = std::get_if<Whole>(&field))
        (*whole)(settings) = int(value);
    else if (const auto* seed = std::get_if<Seed>(&field))
        (*seed)(settings) = std::uint32_t(value);
    else if (const auto* optional = std::get_if<Optional>(&field))
        (*optional)(settings) = value;
    else
        std::get<OptionalWhole>(field)(settings) = int(value);
}

double EffectOption::defaultValue() const {
    EffectSettings settings;
    if (const auto* number = std::get_if<Number>(&field))
        return (*number)(settings);
    if (const auto* whole = std::get_if<Whole>(&field))
        return (*whole)(settings);
    // A seed has no default, so this 0.0 means nothing; hasDefault() tells it apart from a real
    // zero.
    return 0.0;
}

std::optional<std::uint64_t> samePlace(std::uint64_t p, std::uint64_t, std::uint64_t,
                                       const EffectSettings&) {
    return p;
}

std::string emptyResultWarning(const EffectHandler& effect) {
    return effect.emptyWhy ? kEmptyResult + ": " + effect.emptyWhy : kEmptyResult;
}

Samples applyEffect(const EffectHandler& effect, const EffectSettings& settings, const Samples& in,
                    std::uint64_t maxSamples, const Progress& progress,
                    const StatsSummary* measured) {
    std::optional<Measured> taken;
    if (const Measure what = effect.measuring(settings); what == Measure::Loudness) {
        // The window's sounds are one channel at its rate.
        LoudnessMeter meter(1, kSampleRate, bs1770Channels(1, std::nullopt, false), 0, true);
        meter.add(in.data(), in.size());
        taken.emplace().loudness = meter.finish();
    } else if (what != Measure::None) {
        taken.emplace(measured ? *measured : summarize(in));
    }
    const std::unique_ptr<EffectRun> run =
        effect.start(in.size(), kSampleRate, settings, taken ? &*taken : nullptr);
    if (run->length() > maxSamples)
        throw std::bad_alloc();
    MemorySource sound(in);
    Samples out(std::size_t(run->length()));
    const wavfx::PageBacker backing(out.data(), out.size() * sizeof(double));
    // A run writes its result in any stretches, in order, with the same bits.
    inStretches(out.size(), progress, [&](std::size_t from, std::size_t count) {
        run->flow(from, count, out.data() + from, sound);
        return count;
    });
    return out;
}
