#include "cli/json_text.h"

#include "base/number_text.h"

#include <cmath>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the bytes there
// are not one (an overlong form, a surrogate, past U+10FFFF, or cut short).
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

} // namespace

// A byte that is not part of well-formed UTF-8 becomes \udcXX, as Python's
// surrogateescape decodes it: the text stays valid UTF-8 and os.fsencode gives the bytes
// back.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t length = utf8Length(text, at);
        char escaped[8];
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || length == 0) {
            std::snprintf(escaped, sizeof escaped, byte < 0x20 ? "\\u%04x" : "\\udc%02x", byte);
            quoted += escaped;
        } else {
            quoted.append(text, at, length);
            at += length;
            continue;
        }
        ++at;
    }
    return quoted + '"';
}

std::string jsonNumber(double value) {
    return std::isfinite(value) ? shortestNumber(value) : "null";
}

std::string JsonMeasures::member(const char* name, double value) {
    if (!std::isfinite(value)) {
        const char* which = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        notFinite_ += (notFinite_.empty() ? "" : ",") + jsonString(name) + ":" + jsonString(which);
    }
    return jsonString(name) + ":" + jsonNumber(value);
}

std::string JsonMeasures::notFinite() const {
    return notFinite_.empty() ? "" : ",\"not_finite\":{" + notFinite_ + "}";
}

std::string jsonName(const char* name) { return name ? jsonString(name) : "null"; }
