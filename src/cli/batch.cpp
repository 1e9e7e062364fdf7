#include "cli/batch.h"

#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/signals.h"
#include "cli/stream_apply.h"
#include "wav/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string baseName(const std::string& path) {
    const std::string trimmed = path.substr(0, path.find_last_not_of('/') + 1);
    const auto slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string percent(double part) { return std::to_string(int(part * 100.0)) + "%"; }

// One input's job: a child process, and the pipe on which it tells how far it is.
struct Job {
    std::size_t file;
    pid_t pid;
    int progress; // read end
    int percent = 0;
};

// The child's side: applies the effect to one file, telling its progress in whole
// percents, one byte each.
[[noreturn]] void runJob(const CliCommand& command, const std::string& input,
                         const std::string& output, int progress, std::ostream& err) {
    int told = -1;
    const int status = streamApply(command, input, output, err, [&](double part) {
        const int now = int(part * 100.0);
        if (now != told) {
            told = now;
            const unsigned char byte = static_cast<unsigned char>(now);
            [[maybe_unused]] const ssize_t written = ::write(progress, &byte, 1);
        }
    });
    err.flush();
    ::_exit(status);
}

// Why the plan cannot run (two inputs of one name, a result over an input), or empty.
std::string planError(const CliCommand& command, const std::vector<std::string>& outputs) {
    std::map<std::string, std::string> seen;
    for (std::size_t i = 0; i < command.inputs.size(); ++i) {
        const std::string& input = command.inputs[i];
        if (wav::isStandardStream(input))
            return "standard input has no name to save its result under in --out-dir";
        const std::string name = baseName(input);
        if (name.empty() || name == "." || name == "..")
            return "'" + printable(input) + "' has no file name to save its result under";
        if (const auto [it, fresh] = seen.emplace(name, input); !fresh)
            return "'" + printable(it->second) + "' and '" + printable(input) +
                   "' would both be saved as '" + printable(outputs[i]) + "'";
        struct stat in {
        }, out{};
        if (::stat(input.c_str(), &in) == 0 && ::stat(outputs[i].c_str(), &out) == 0 &&
            in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return "the result of '" + printable(input) + "' would replace it";
    }
    return {};
}

} // namespace

int applyOne(const CliCommand& command, std::ostream& err) {
    ProgressLine line(command.quiet);
    const std::string name = command.inputs.front();
    return streamApply(command, name, command.output, err,
                       [&](double part) { line.show(printable(name) + " " + percent(part)); });
}

int applyBatch(const CliCommand& command, std::ostream& err) {
    if (::mkdir(command.outDir.c_str(), 0777) != 0 && errno != EEXIST)
        return cannot(err, "write to", command.outDir, std::strerror(errno));
    struct stat folder {};
    if (::stat(command.outDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return cannot(err, "write to", command.outDir, "it is not a folder");
    std::vector<std::string> outputs;
    for (const std::string& input : command.inputs)
        outputs.push_back(command.outDir + "/" + baseName(input));
    if (const std::string error = planError(command, outputs); !error.empty()) {
        err << "wavfx-cli: " + error + "\n";
        return 2;
    }

    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::size_t jobs = std::min<std::size_t>(
        command.jobs ? command.jobs : std::size_t(std::max(cores, 1L)), command.inputs.size());
    ProgressLine line(command.quiet);
    std::vector<Job> running;
    std::size_t next = 0, done = 0, failed = 0;
    while (next < command.inputs.size() || !running.empty()) {
        while (running.size() < jobs && next < command.inputs.size()) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                cannot(err, "start a job for", command.inputs[next], std::strerror(errno));
                ++failed, ++done, ++next;
                continue;
            }
            err.flush();
            const pid_t pid = ::fork();
            if (pid == 0) {
                forgetChildren();
                ::close(fds[0]);
                runJob(command, command.inputs[next], outputs[next], fds[1], err);
            }
            ::close(fds[1]);
            if (pid < 0) {
                ::close(fds[0]);
                cannot(err, "start a job for", command.inputs[next], std::strerror(errno));
                ++failed, ++done, ++next;
                continue;
            }
            registerChild(pid);
            running.push_back({next++, pid, fds[0]});
        }

        // What the jobs tell, for a tenth of a second, then which of them have ended.
        std::vector<pollfd> polls;
        for (const Job& job : running)
            polls.push_back({job.progress, POLLIN, 0});
        ::poll(polls.data(), polls.size(), 100);
        for (std::size_t i = 0; i < running.size(); ++i) {
            unsigned char told[64];
            if (polls[i].revents & POLLIN) {
                const ssize_t got = ::read(running[i].progress, told, sizeof told);
                if (got > 0)
                    running[i].percent = told[got - 1];
            }
        }
        for (auto job = running.begin(); job != running.end();) {
            int status = 0;
            if (::waitpid(job->pid, &status, WNOHANG) != job->pid) {
                ++job;
                continue;
            }
            forgetChild(job->pid);
            ::close(job->progress);
            ++done;
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            job = running.erase(job);
        }
        std::string text =
            "[" + std::to_string(done) + "/" + std::to_string(command.inputs.size()) + "]";
        for (const Job& job : running)
            text += " " + printable(baseName(command.inputs[job.file])) + " " +
                    std::to_string(job.percent) + "%";
        line.show(text);
    }
    line.clear();
    err << clearingPrefix() + "wavfx-cli: " + std::to_string(done - failed) + " of " +
               std::to_string(command.inputs.size()) + " files done, " + std::to_string(failed) +
               " failed\n";
    return failed ? 1 : 0;
}
