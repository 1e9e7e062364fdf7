#include "base/failure_text.h"

// A name as the terminal shows it: control characters escaped, so that a name cannot
// move the cursor or end the line.
std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char* const hex = "0123456789abcdef";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string cannotText(const char* what, const std::string& path, const std::string& why) {
    return "cannot " + std::string(what) + " '" + printable(path) + "': " + printable(why);
}
