#include "cli/messages.h"

#include "cli/progress_line.h"

namespace {

bool quietWarnings = false;

} // namespace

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

void setQuiet(bool quiet) { quietWarnings = quiet; }

// Each line is written whole in one go, so that lines of jobs running at once do not mix.
void warn(std::ostream& err, const std::string& warning) {
    if (!quietWarnings)
        err << clearingPrefix() + "wavfx-cli: warning: " + printable(warning) + '\n';
}

std::string cannotText(const char* what, const std::string& path, const std::string& why) {
    return "cannot " + std::string(what) + " '" + printable(path) + "': " + printable(why);
}

void failure(std::ostream& err, const std::string& text) {
    err << clearingPrefix() + "wavfx-cli: " + text + '\n';
}

int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why) {
    failure(err, cannotText(what, path, why));
    return 1;
}
