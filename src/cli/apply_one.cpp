#include "cli/apply_one.h"

#include "cli/apply_report.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/signals.h"
#include "engine/stream_apply.h"

#include "base/file_io.h"

#include <unistd.h>

ExitStatus applyOne(const CliCommand& command, std::ostream& out, std::ostream& err) {
    const std::string& input = command.inputs.front();
    // As compressors do: a terminal shows binary as noise and may take it as commands.
    if (wavfx::isStandardStream(command.output) && ::isatty(STDOUT_FILENO)) {
        failure(err, "audio is not written to a terminal; redirect standard output to a file "
                     "or a pipe");
        return ExitStatus::Usage;
    }
    if (keptByNoClobber(command, command.output))
        return tellReport(command, skippedReport(input, command.output), out, err);
    succeedOnceInPlace();
    ProgressLine line(command.quiet);
    ApplyWatch watch;
    watch.progress = [&](double part) {
        line.show(printable(input) + " " + std::to_string(int(part * 100.0)) + "%");
    };
    const ApplyOutcome report = streamApply(command.apply, input, command.output, watch);
    line.clear();
    return tellReport(command, report, out, err);
}
