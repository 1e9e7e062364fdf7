#include "cli/json_text.h"

#include "cli/number_text.h"

#include <cmath>
#include <cstdio>

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string jsonNumber(double value) {
    return std::isfinite(value) ? shortestNumber(value) : "null";
}

std::string jsonName(const char* name) { return name ? jsonString(name) : "null"; }
