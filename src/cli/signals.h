#pragma once

#include <initializer_list>

// What wavfx-cli does on the signals that end a run: a file being saved is removed and
// the process exits with 128 plus the signal's number, as shells expect (130 for
// Ctrl-C, 143 for SIGTERM, 129 for SIGHUP). A file larger than the process may write
// (ulimit -f) fails its write instead of ending the process, so that the failure is
// reported and the partial file removed like any other.
void installSignalHandling();
// A run of one result: once that result is being renamed over its target, the run has
// succeeded, and a signal that would end it is let pass, so that its exit status never
// says OUT was left as it was when it was replaced.
void succeedOnceInPlace();

// The signals whose default ends the process and that it handles so: SIGINT, SIGTERM,
// SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU.
const std::initializer_list<int>& endingSignals();

// The jobs of a batch, each in a process of its own: a signal that ends the run is
// passed on to them, so that each removes its own partial file.
void registerChild(int pid);
void forgetChild(int pid);
// In a job: the jobs its parent had started are not its own.
void forgetChildren();
