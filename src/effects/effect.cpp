#include "effects/effect.h"

#include <algorithm>
#include <optional>

void EffectOption::set(EffectSettings& settings, double value) const {
    if (const auto* number = std::get_if<Number>(&field))
        (*number)(settings) = value;
    else if (const auto* whole = std::get_if<Whole>(&field))
        (*whole)(settings) = int(value);
    else
        std::get<Seed>(field)(settings) = std::uint32_t(value);
}

double EffectOption::defaultValue() const {
    EffectSettings settings;
    if (const auto* number = std::get_if<Number>(&field))
        return (*number)(settings);
    if (const auto* whole = std::get_if<Whole>(&field))
        return (*whole)(settings);
    return 0.0;
}

const std::vector<const EffectHandler*>& effectHandlers() {
    static const std::vector<const EffectHandler*> handlers{
        &removeDcEffect, &normalizeEffect, &amplifyEffect, &reverseEffect,
        &echoEffect,     &speedEffect,     &snipsEffect};
    return handlers;
}

const EffectHandler* findEffect(const std::string& name) {
    for (const EffectHandler* handler : effectHandlers())
        if (name == handler->name)
            return handler;
    return nullptr;
}

Samples applyEffect(const EffectHandler& effect, const EffectSettings& settings,
                    const Samples& in) {
    // Blocks small enough for a result block and the samples it reads to stay in cache
    // while a run makes several passes over them (Echo adds one echo at a time).
    constexpr std::size_t kBlock = 4096;
    std::optional<StatsSummary> measured;
    if (effect.measures)
        measured = summarize(in);
    const std::unique_ptr<EffectRun> run =
        effect.start(in.size(), settings, measured ? &*measured : nullptr);
    MemorySource sound(in);
    Samples out(std::size_t(run->length()));
    for (std::size_t from = 0; from < out.size(); from += kBlock)
        run->flow(from, std::min(kBlock, out.size() - from), out.data() + from, sound);
    return out;
}
