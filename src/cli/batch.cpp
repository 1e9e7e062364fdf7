#include "cli/batch.h"

#include "engine/album_level.h"

#include "cli/apply_report.h"
#include "cli/batch_jobs.h"
#include "cli/batch_plan.h"
#include "cli/messages.h"
#include "cli/progress_line.h"

#include "base/usable_cores.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace {

// The progress line: files done of all, and how far the running ones are.
std::string progressText(const CliCommand& command, std::size_t done,
                         const std::vector<Job>& running) {
    // Waiting jobs are left out: 3 inputs ended of 10 and one job halfway give "[3/10] take.wav
    // 50%".
    std::string text =
        "[" + std::to_string(done) + "/" + std::to_string(command.inputs.size()) + "]";
    for (const Job& job : running)
        if (job.input)
            text += " " + printable(baseName(command.inputs[*job.input])) + " " +
                    std::to_string(job.percent) + "%";
    return text;
}

} // namespace

ExitStatus applyBatch(const CliCommand& asked, std::ostream& out, std::ostream& err) {
    CliCommand command = asked;
    const std::vector<std::string> outputs = batchOutputs(command);
    if (const std::string error = planError(command, outputs); !error.empty()) {
        failure(err, error);
        return ExitStatus::Usage;
    }
    std::error_code made;
    std::filesystem::create_directories(command.outDir, made);
    struct stat folder {};
    if (made)
        return cannot(err, "write to", command.outDir, made.message());
    if (::stat(command.outDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return cannot(err, "write to", command.outDir, "it is not a folder");

    const std::size_t jobs = jobsWithinDescriptorLimit(std::min<std::size_t>(
        command.jobs ? command.jobs : std::size_t(wavfx::usableCores()), command.inputs.size()));
    // An album's gain is known once every input is measured, before any is written.
    if (command.album) {
        const std::size_t step = loudnessStep(command.apply);
        const wavfx::Made<ProgrammeLevel> album =
            albumLevel(command.inputs, command.apply, step, unsigned(jobs));
        if (!album.failure.empty()) {
            failure(err, album.failure + " (--album measures every input first)");
            return ExitStatus::Failure;
        }
        (step == 0 ? command.apply.settings : command.apply.then[step - 1].settings).album =
            album.value;
    }
    ProgressLine line(command.quiet);
    std::vector<Job> running;
    // Each input ends done, skipped or failed; `ended` counts them all.
    std::size_t next = 0, ended = 0, skipped = 0, failed = 0;
    auto reportFailure = [&](std::size_t input, const char* what, const std::string& why) {
        ApplyOutcome report = outcomeFor(command.inputs[input], outputs[input]);
        report.fail(what, command.inputs[input], why);
        tellReport(command, report, out, err);
        ++failed;
    };
    const auto busy = [&] {
        return std::any_of(running.begin(), running.end(),
                           [](const Job& job) { return job.input; });
    };
    while (next < command.inputs.size() || busy()) {
        // Each waiting job, and each new one up to `jobs`, is given the next input.
        for (auto job = running.begin(); next < command.inputs.size();) {
            if (keptByNoClobber(command, outputs[next])) {
                tellReport(command, skippedReport(command.inputs[next], outputs[next]), out, err);
                ++skipped, ++ended, ++next;
                continue;
            }
            if (job == running.end()) {
                if (running.size() >= jobs)
                    break;
                if (const wavfx::Failure failure = startJob(command, outputs, running, out, err);
                    !failure.empty()) {
                    reportFailure(next, "start a job for", failure);
                    ++ended, ++next;
                    job = running.end();
                    continue;
                }
                job = running.end() - 1;
            }
            // A job that cannot be told has died: it is taken out as it is watched.
            if (!job->input && giveInput(*job, next))
                ++next;
            ++job;
        }
        // What the jobs tell, for a tenth of a second at most.
        for (const JobEnd& end : watchJobs(running, 100)) {
            ++ended;
            if (end.signal != 0)
                reportFailure(end.input, "process",
                              "the job was killed by signal " + std::to_string(end.signal));
            else
                failed += !end.done;
        }
        line.show(progressText(command, ended, running));
    }
    endJobs(running);
    line.clear();
    failure(err, std::to_string(ended - failed - skipped) + " of " +
                     std::to_string(command.inputs.size()) + " files done, " +
                     (skipped ? std::to_string(skipped) + " skipped, " : "") +
                     std::to_string(failed) + " failed");
    return failed ? ExitStatus::Failure : ExitStatus::Success;
}
