#pragma once

#include <string>

namespace wavfx {

// A tag's name as names are compared: Vorbis comment names are the same in any case.
std::string comparedTagName(std::string name);

// Whether a tag describes the sound's level or loudness (ReplayGain, R128), which an
// effect that changes the level makes false.
bool describesLevel(const std::string& tagName);

} // namespace wavfx
