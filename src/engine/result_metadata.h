#pragma once

#include "effects/effect.h"
#include "metadata/metadata.h"

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

// What a result says of its sound: the input's metadata, as the effect leaves it true.
struct ResultMetadata {
    wavfx::Metadata metadata;
    std::size_t cuesWithoutPlace = 0; // cue points the effect gives no one place
};

// The level of a result where it is known (a normalization to a loudness gives it), and
// of the album it was normalized with.
struct ResultLevel {
    double integratedLufs;
    double truePeak; // linear
    std::optional<ProgrammeLevel> album;
};

// The metadata of `effect`'s result of m frames, in `format`, of a sound of n frames
// that said `input`:
// - cue points moved where the effect puts their moment (see EffectHandler::place);
// - tags of the level (ReplayGain, R128) and a Broadcast WAV chunk's loudness dropped,
//   but for an effect that keeps the level; where the result's `level` is known and
//   the container's tags are Vorbis comments (FLAC, Ogg), its track's tags are written
//   anew with it instead (REPLAYGAIN_TRACK_GAIN against -18 LUFS, REPLAYGAIN_TRACK_PEAK
//   the true peak, R128_TRACK_GAIN against -23 LUFS in Q7.8), and its album's likewise
//   where the level has one;
// - a line for the processing added to a Broadcast WAV coding history, its time
//   reference counted at the result's rate where the effect changed the rate;
ResultMetadata resultMetadata(const wavfx::Metadata& input, const EffectHandler& effect,
                              const EffectSettings& settings, std::uint64_t n, std::uint64_t m,
                              const SF_INFO& format, int inputRate,
                              const std::optional<ResultLevel>& level = std::nullopt);

// The coding-history line of the processing, as EBU R 98 has it:
// "A=PCM,F=48000,W=24,M=stereo,T=wavfx-cli amplify --peak 0.5".
std::string codingHistoryLine(const EffectHandler& effect, const EffectSettings& settings,
                              const SF_INFO& format);
