#pragma once

#include <string>

namespace wavfx {

// The texts of level tags as ReplayGain 2.0 tools (loudgain, rsgain) write them.

// A gain in dB with two decimals and its unit: "-6.53 dB" ("0.00 dB" for a gain that
// rounds to nothing, never "-0.00 dB").
std::string replayGainText(double db);

// A peak as a linear ratio with six decimals: "0.988553".
std::string replayGainPeakText(double linear);

// An R128 gain (Opus, RFC 7845) in dB as a Q7.8 whole number, clamped to 16 bits: "-1280".
std::string r128GainText(double db);

} // namespace wavfx
