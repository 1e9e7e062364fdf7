#include "cli/apply_one.h"

#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/stream_apply.h"

int applyOne(const CliCommand& command, std::ostream& err) {
    ProgressLine line(command.quiet);
    const std::string name = command.inputs.front();
    ApplyWatch watch;
    watch.progress = [&](double part) {
        line.show(printable(name) + " " + std::to_string(int(part * 100.0)) + "%");
    };
    return streamApply(command, name, command.output, err, watch);
}
