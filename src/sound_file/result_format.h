#pragma once

#include "base/failures.h"

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

// The format a result keeps from its input, or takes from its name and the encoding
// asked for.
namespace wavfx {

struct FormatChoice {
    SF_INFO info{};  // format, channels and rate of the result
    Failure failure; // why the encoding asked for cannot be written there
    // The speaker positions of an extensible WAV's or an RF64 file's channels (its channel
    // mask); none for RF64 where the input has none, which libsndfile then gives.
    std::optional<std::uint32_t> channelMask;
};

// The input's channels and rate, in
// - the container OUT's name asks for, else the input's, else WAV; WAV for a stream
//   (standard output, a pipe, a device). A name whose extension names no container that
//   is written is refused;
// - the encoding asked for, which the container must hold; else the one OUT's extension
//   asks for (.opus: Opus); else the input's where it is
//   kept as it is (PCM, float, µ-law, A-law) and the container holds it; else the first
//   the container holds of the candidates listed in chooseOutputFormat, the lossless
//   encoding of what the input's decodes to first.
// A WAV result is extensible, with its input's channel mask, where the input has one
// (an extensible WAV or RF64 file), whatever it is, 0 too; a WAV result of another
// container's input is extensible where the convention asks for it (more than two
// channels, or integers of more than 16 bits), with the mask libsndfile gives that many
// channels. An RF64 result keeps its input's mask.
FormatChoice chooseOutputFormat(const std::string& output, const SF_INFO& input,
                                std::optional<int> encoding,
                                std::optional<std::uint32_t> inputMask = std::nullopt);

// Why a result cannot be written under `output`'s name: its extension names no container
// that is written. Empty for a name without an extension or with one that names one.
Failure nameRefusal(const std::string& output);

// Whether a container holds an encoding at this channel count and rate.
bool holds(int container, int encoding, int channels, int rate);

// How a message names an encoding's range ("16-bit").
std::string encodingWidth(int format);

} // namespace wavfx
