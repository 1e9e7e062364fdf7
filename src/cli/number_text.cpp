#include "cli/number_text.h"

#include <charconv>

std::string shortestNumber(double value) {
    char text[32];
    // to_chars writes no terminating zero, so result.ptr marks the end.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string groupedNumber(unsigned long long value) {
    std::string digits = std::to_string(value);
    // Goes from the right, so positions still to come stay valid: 1234567 becomes 1234,567, then
    // 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}
