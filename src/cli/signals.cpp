#include "cli/signals.h"

#include "wav/temp_files.h"

#include <csignal>
#include <initializer_list>

#include <unistd.h>

namespace {

void endRun(int signal) {
    wav::removeTempFiles();
    ::_exit(128 + signal);
}

} // namespace

void installSignalHandling() {
    struct sigaction action {};
    action.sa_handler = endRun;
    sigfillset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}
