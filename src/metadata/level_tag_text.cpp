#include "metadata/level_tag_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wavfx {

std::string replayGainText(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f dB", db);
    const std::string written = text;
    return written == "-0.00 dB" ? "0.00 dB" : written;
}

std::string replayGainPeakText(double linear) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", linear);
    return text;
}

std::string r128GainText(double db) {
    return std::to_string(std::lround(std::clamp(256.0 * db, -32768.0, 32767.0)));
}

} // namespace wavfx
