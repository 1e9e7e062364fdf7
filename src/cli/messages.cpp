#include "cli/messages.h"

#include "cli/progress_line.h"

#include "base/failure_text.h"

namespace {

bool quietWarnings = false;

} // namespace

void setQuiet(bool quiet) { quietWarnings = quiet; }

// Each line is written whole in one go, so that lines of jobs running at once do not mix.
void warn(std::ostream& err, const std::string& warning) {
    if (!quietWarnings)
        err << clearingPrefix() + "wavfx-cli: warning: " + printable(warning) + '\n';
}

void failure(std::ostream& err, const std::string& text) {
    err << clearingPrefix() + "wavfx-cli: " + text + '\n';
}

ExitStatus cannot(std::ostream& err, const char* what, const std::string& path,
                  const std::string& why) {
    failure(err, cannotText(what, path, why));
    return ExitStatus::Failure;
}
