#include "cli/batch.h"

#include "cli/batch_jobs.h"
#include "cli/batch_plan.h"
#include "cli/messages.h"
#include "cli/progress_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The progress line: files done of all, and how far the running ones are.
std::string progressText(const CliCommand& command, std::size_t done,
                         const std::vector<Job>& running) {
    std::string text =
        "[" + std::to_string(done) + "/" + std::to_string(command.inputs.size()) + "]";
    for (const Job& job : running)
        text += " " + printable(baseName(command.inputs[job.input])) + " " +
                std::to_string(job.percent) + "%";
    return text;
}

} // namespace

int applyBatch(const CliCommand& command, std::ostream& err) {
    if (::mkdir(command.outDir.c_str(), 0777) != 0 && errno != EEXIST)
        return cannot(err, "write to", command.outDir, std::strerror(errno));
    struct stat folder {};
    if (::stat(command.outDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return cannot(err, "write to", command.outDir, "it is not a folder");
    const std::vector<std::string> outputs = batchOutputs(command);
    if (const std::string error = planError(command, outputs); !error.empty()) {
        err << "wavfx-cli: " + error + "\n";
        return 2;
    }

    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::size_t jobs = jobsWithinDescriptorLimit(std::min<std::size_t>(
        command.jobs ? command.jobs : std::size_t(std::max(cores, 1L)), command.inputs.size()));
    ProgressLine line(command.quiet);
    std::vector<Job> running;
    std::size_t next = 0, done = 0, failed = 0;
    while (next < command.inputs.size() || !running.empty()) {
        for (; running.size() < jobs && next < command.inputs.size(); ++next) {
            std::string error;
            if (!startJob(command, next, outputs[next], running, err, error)) {
                cannot(err, "start a job for", command.inputs[next], error);
                ++failed, ++done;
            }
        }
        // What the jobs tell, for a tenth of a second, then which of them have ended.
        watchJobs(running, 100);
        for (const JobEnd& end : reapJobs(running)) {
            ++done;
            failed += !end.done;
            if (end.signal != 0)
                cannot(err, "process", command.inputs[end.input],
                       "the job was killed by signal " + std::to_string(end.signal));
        }
        line.show(progressText(command, done, running));
    }
    line.clear();
    err << clearingPrefix() + "wavfx-cli: " + std::to_string(done - failed) + " of " +
               std::to_string(command.inputs.size()) + " files done, " + std::to_string(failed) +
               " failed\n";
    return failed ? 1 : 0;
}
