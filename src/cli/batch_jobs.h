#pragma once

#include "base/failures.h"
#include "base/file_descriptor.h"
#include "cli/cli_args.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

// The jobs of a batch: each a process of its own that takes the inputs the batch gives
// it one after another, and tells the batch, on a channel of its own, how far it is with
// each, the name of the partial file it writes and how the input ended. A job dies with
// the batch, however the batch ends, and removes its partial file then; a job killed on
// its own is replaced.

struct Job {
    pid_t pid;
    wavfx::FileDescriptor channel;    // the batch's end
    std::optional<std::size_t> input; // the index, among the command's inputs, of the
                                      // one it works on; none while it waits
    int percent = 0;
    std::string partialFile; // as the job told it, until its input ends
};

// How an input ended.
struct JobEnd {
    std::size_t input;
    bool done;  // its report told no failure
    int signal; // the signal that killed its job, or 0
};

// How many jobs can run at once within the process's limit of open files, each taking
// one descriptor of the batch's and a few of its own.
std::size_t jobsWithinDescriptorLimit(std::size_t wanted);

// Starts a job that writes input i to outputs[i] and tells its reports on `out` and
// `err`. The signals that end a run are held from the fork until the job is registered
// to receive them. Fails when no process could be started.
wavfx::Failure startJob(const CliCommand& command, const std::vector<std::string>& outputs,
                        std::vector<Job>& running, std::ostream& out, std::ostream& err);

// Gives a waiting job an input; false when the job cannot be told (it has died).
bool giveInput(Job& job, std::size_t input);

// Takes in what the jobs told, waiting up to `milliseconds` for the first word; returns
// the inputs that ended, and takes out of `running` the jobs that died (their partial
// files removed).
std::vector<JobEnd> watchJobs(std::vector<Job>& running, int milliseconds);

// Ends the waiting jobs, once no input is left, and waits for them.
void endJobs(std::vector<Job>& running);
