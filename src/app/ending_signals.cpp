#include "app/ending_signals.h"

#include "base/temp_files.h"

#include <csignal>
#include <initializer_list>

namespace {

// Async-signal-safe: unlink, then the default action of the same signal.
void endProcess(int signal) {
    wavfx::removeTempFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void removePartialFilesOnEndingSignals() {
    struct sigaction action {};
    action.sa_handler = endProcess;
    sigfillset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}
