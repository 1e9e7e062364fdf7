#pragma once

#include "cli/cli_args.h"
#include "wav/failures.h"
#include "wav/file_descriptor.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

// The jobs of a batch, each input's in a process of its own, which tells the batch on a
// channel of its own how far it is and the name of the partial file it writes. A job
// dies with the batch, however the batch ends, and removes its partial file then.

struct Job {
    std::size_t input; // its index among the command's inputs
    pid_t pid;
    wav::FileDescriptor channel; // the batch's end
    int percent = 0;
    std::string partialFile; // as the job told it, until it ends
};

// How a job ended.
struct JobEnd {
    std::size_t input;
    bool done;  // exited with status 0
    int signal; // the signal that killed it, or 0
};

// How many jobs can run at once within the process's limit of open files, each taking
// one descriptor of the batch's and a few of its own.
std::size_t jobsWithinDescriptorLimit(std::size_t wanted);

// Starts the job of input `input`, writing `output` and telling its report on `out` and
// `err`. The signals that end a run are held from the fork until the job is registered
// to receive them. Fails when no process could be started.
wav::Failure startJob(const CliCommand& command, std::size_t input, const std::string& output,
                      std::vector<Job>& running, std::ostream& out, std::ostream& err);

// Takes in what the jobs told, waiting up to `milliseconds` for the first word.
void watchJobs(std::vector<Job>& running, int milliseconds);

// Takes the jobs that ended out of `running`; the partial file of a job killed by a
// signal is removed.
std::vector<JobEnd> reapJobs(std::vector<Job>& running);
