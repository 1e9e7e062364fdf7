#include "base/number_text.h"

#include <charconv>
#include <cstdio>
#include <iterator>

std::string shortestNumber(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string groupedNumber(unsigned long long value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string byteSize(double bytes) {
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB"};
    if (bytes < 1000)
        return std::to_string(static_cast<long long>(bytes)) + " bytes";
    std::size_t unit = 0;
    for (bytes /= 1000; bytes >= 999.95 && unit + 1 < std::size(units); bytes /= 1000)
        ++unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    return text;
}
