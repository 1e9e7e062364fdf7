#include "cli/progress_line.h"

#include "base/file_io.h"

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Carriage return, then erase to the end of the line.
const std::string kClearLine = "\r\033[K";
bool progressMayShow = false;

// Progress is a courtesy: a terminal that cannot take it does not stop the work.
void writeAll(const std::string& text) {
    wavfx::writeFully(STDERR_FILENO, text.data(), text.size());
}

} // namespace

ProgressLine::ProgressLine(bool quiet)
    : enabled_(!quiet && ::isatty(STDERR_FILENO)), start_(std::chrono::steady_clock::now()) {
    progressMayShow = enabled_;
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::string& text) {
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    // Kept within the terminal's width, less the cursor's column, so that it never wraps.
    winsize size{};
    const std::size_t columns =
        ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
    std::size_t end = std::min(text.size(), columns - 1);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end; // not within a character
    writeAll(kClearLine + text.substr(0, end));
    shown_ = true;
}

void ProgressLine::clear() {
    if (shown_)
        writeAll(kClearLine);
    shown_ = false;
}

const std::string& clearingPrefix() {
    static const std::string none;
    return progressMayShow ? kClearLine : none;
}
