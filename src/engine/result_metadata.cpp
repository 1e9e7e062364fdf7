#include "engine/result_metadata.h"

#include "base/number_text.h"

#include "formats/containers.h"
#include "formats/sample_coding.h"
#include "metadata/level_tag_text.h"
#include "metadata/tag_names.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

std::string modeOf(int channels) {
    return channels == 1 ? "mono" : channels == 2 ? "stereo" : "multichannel";
}

// An option's value as it was set, or none for one without a default that was not.
std::optional<std::string> valueOf(const EffectOption& option, const EffectSettings& settings) {
    EffectSettings copy = settings;
    if (const auto* number = std::get_if<EffectOption::Number>(&option.field))
        return shortestNumber((*number)(copy));
    if (const auto* whole = std::get_if<EffectOption::Whole>(&option.field))
        return std::to_string((*whole)(copy));
    if (const auto* seed = std::get_if<EffectOption::Seed>(&option.field)) {
        const std::optional<std::uint32_t>& value = (*seed)(copy);
        return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    }
    if (const auto* optional = std::get_if<EffectOption::Optional>(&option.field)) {
        const std::optional<double>& value = (*optional)(copy);
        return value ? std::optional<std::string>(shortestNumber(*value)) : std::nullopt;
    }
    const std::optional<int>& value = (*std::get<EffectOption::OptionalWhole>(option.field))(copy);
    return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
}

// A level tag written with the result's level: a track's, or an album's where the result
// was normalized with its album; none for another tag, or an album's level that one
// track does not tell.
std::optional<std::string> levelTag(const std::string& name, const ResultLevel& level) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    const bool album = upper.find("_ALBUM_") != std::string::npos;
    if (album && !level.album)
        return std::nullopt;
    const double lufs = album ? level.album->integrated : level.integratedLufs;
    const double peak = album ? level.album->truePeak : level.truePeak;
    if (upper == "REPLAYGAIN_TRACK_GAIN" || upper == "REPLAYGAIN_ALBUM_GAIN")
        return wavfx::replayGainText(-18.0 - lufs);
    if (upper == "REPLAYGAIN_TRACK_PEAK" || upper == "REPLAYGAIN_ALBUM_PEAK")
        return wavfx::replayGainPeakText(peak);
    if (upper == "R128_TRACK_GAIN" || upper == "R128_ALBUM_GAIN")
        return wavfx::r128GainText(-23.0 - lufs);
    return std::nullopt;
}

} // namespace

std::string codingHistoryLine(const EffectHandler& effect, const EffectSettings& settings,
                              const SF_INFO& format) {
    std::string line = "A=PCM,F=" + std::to_string(format.samplerate) +
                       ",W=" + std::to_string(wavfx::sampleCodingOf(format.format).bits) +
                       ",M=" + modeOf(format.channels) + ",T=wavfx-cli " + effect.name;
    for (const EffectOption& option : effect.options)
        if (const std::optional<std::string> value = valueOf(option, settings))
            line += std::string(" ") + option.name + " " + *value;
    return line;
}

ResultMetadata resultMetadata(const wavfx::Metadata& input, const EffectHandler& effect,
                              const EffectSettings& settings, std::uint64_t n, std::uint64_t m,
                              const SF_INFO& format, int inputRate,
                              const std::optional<ResultLevel>& level) {
    ResultMetadata result;
    wavfx::Metadata& out = result.metadata;
    const bool comments =
        wavfx::containerOf(format.format).metadata.tags == wavfx::MetadataRoom::Tags::Any;
    for (const wavfx::Tag& tag : input.tags) {
        if (effect.keepsLevel || !wavfx::describesLevel(tag.name))
            out.tags.push_back(tag);
        else if (level && comments)
            if (std::optional<std::string> value = levelTag(tag.name, *level))
                out.tags.push_back({tag.name, *value});
    }
    out.broadcast = input.broadcast;
    if (input.id3)
        out.id3 = effect.keepsLevel ? *input.id3 : input.id3->withoutLevel();
    if (out.broadcast) {
        if (!effect.keepsLevel)
            out.broadcast->forgetLoudness();
        out.broadcast->addHistory(codingHistoryLine(effect, settings, format));
        if (format.samplerate != inputRate && inputRate > 0)
            out.broadcast->setTimeReference(std::uint64_t(
                std::llround(static_cast<long double>(out.broadcast->timeReference()) *
                             format.samplerate / inputRate)));
    }
    for (const wavfx::CuePoint& point : input.cues) {
        const std::optional<std::uint64_t> place =
            m > 0 ? effect.place(std::min(point.frame, n), n, m, settings) : std::nullopt;
        if (place) {
            out.cues.push_back(point);
            out.cues.back().frame = std::min(*place, m);
        } else {
            ++result.cuesWithoutPlace;
        }
    }
    return result;
}
