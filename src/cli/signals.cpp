#include "cli/signals.h"

#include "base/file_beside.h"
#include "base/temp_files.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

#include <unistd.h>

namespace {

constexpr int kChildren = 1024;
std::atomic<int> children[kChildren];
std::atomic<bool> oneResult{false};

void endRun(int signal) {
    if (oneResult && wavfx::movingInPlace())
        return; // the result is in place: the run ends as the success it is
    for (std::atomic<int>& child : children)
        if (const int pid = child.load(); pid > 0)
            ::kill(pid, signal);
    wavfx::removeTempFiles();
    ::_exit(128 + signal);
}

} // namespace

const std::initializer_list<int>& endingSignals() {
    static const std::initializer_list<int> signals{SIGINT,  SIGTERM, SIGHUP, SIGUSR1,
                                                    SIGUSR2, SIGALRM, SIGXCPU};
    return signals;
}

void installSignalHandling() {
    struct sigaction action {};
    action.sa_handler = endRun;
    // Blocks other signals while the handler runs, so that a second one cannot interrupt the
    // cleanup.
    sigfillset(&action.sa_mask);
    for (const int signal : endingSignals())
        sigaction(signal, &action, nullptr);
    // With the signal ignored, a write past the limit fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

void succeedOnceInPlace() { oneResult = true; }

void registerChild(int pid) {
    for (std::atomic<int>& child : children) {
        // Set anew for each slot, because a failed exchange overwrites it with the id found there.
        int empty = 0;
        if (child.compare_exchange_strong(empty, pid))
            return;
    }
}

void forgetChild(int pid) {
    for (std::atomic<int>& child : children) {
        int expected = pid;
        if (child.compare_exchange_strong(expected, 0))
            return;
    }
}

// A forked job inherits a copy of the table; uncleared, a signal to it would also end its
// siblings.
void forgetChildren() {
    for (std::atomic<int>& child : children)
        child.store(0);
}
