#include "cli/batch_jobs.h"

#include "cli/apply_report.h"
#include "cli/signals.h"
#include "engine/stream_apply.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a job tells: a kind byte, then its word.
constexpr char kProgress = 'p';    // one byte: whole percents written
constexpr char kPartialFile = 'f'; // the name, to its end
constexpr char kEnded = 'e';       // one byte: the input's exit status

// Descriptors a job opens of its own (input, spool, output, its partial file...) and
// those the batch may open while jobs run.
constexpr std::size_t kSpareDescriptors = 16;

std::size_t openDescriptors() {
    std::size_t count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            count += entry->d_name[0] != '.';
        ::closedir(fds);
        --count; // the listing's own
    }
    return count;
}

// A channel is a socket of packets: each word arrives whole, the batch's end closing
// does not kill a job with SIGPIPE, and words stay readable after the job has died.
bool tell(int channel, const std::string& message) {
    return ::send(channel, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

void tell(int channel, char kind, const std::string& word) { tell(channel, kind + word); }

// The input the batch gives next; none when it has no more (its end closed).
std::optional<std::size_t> nextInput(int channel) {
    char message[32];
    ssize_t got;
    do
        got = ::recv(channel, message, sizeof message - 1, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    message[got] = '\0';
    return std::size_t(std::strtoull(message, nullptr, 10));
}

// The job's side: dies with the batch, holds no other job's channel, applies the effect
// to each input it is given, and exits when there are no more.
[[noreturn]] void runJob(const CliCommand& command, const std::vector<std::string>& outputs,
                         int channel, pid_t batch, const sigset_t& previousMask,
                         const std::vector<Job>& running, std::ostream& out, std::ostream& err) {
    // A batch that ended before this line cannot send the signal any more.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != batch)
        ::_exit(128 + SIGTERM);
    forgetChildren();
    for (const Job& other : running)
        ::close(other.channel.get());
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    while (const std::optional<std::size_t> input = nextInput(channel)) {
        int told = -1;
        ApplyWatch watch;
        watch.progress = [&](double part) {
            const int now = int(part * 100.0);
            if (now != told) {
                told = now;
                tell(channel, kProgress, std::string(1, char(now)));
            }
        };
        watch.partialFile = [&](const std::string& name) { tell(channel, kPartialFile, name); };
        const ExitStatus status = tellReport(
            command, streamApply(command.apply, command.inputs[*input], outputs[*input], watch),
            out, err);
        out.flush();
        err.flush();
        tell(channel, kEnded, std::string(1, char(exitCode(status))));
    }
    ::_exit(0);
}

// Takes in every word a job has told so far; an input it ended is added to `ended`.
void drain(Job& job, std::vector<JobEnd>& ended) {
    char message[4097];
    for (;;) {
        const ssize_t got = ::recv(job.channel.get(), message, sizeof message, MSG_DONTWAIT);
        if (got <= 0)
            return;
        if (message[0] == kProgress && got == 2) {
            job.percent = static_cast<unsigned char>(message[1]);
        } else if (message[0] == kPartialFile) {
            job.partialFile.assign(message + 1, std::size_t(got - 1));
        } else if (message[0] == kEnded && got == 2 && job.input) {
            ended.push_back({*job.input, message[1] == 0, 0});
            job.input.reset();
            job.percent = 0;
            job.partialFile.clear();
        }
    }
}

} // namespace

std::size_t jobsWithinDescriptorLimit(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const std::size_t used = openDescriptors() + kSpareDescriptors;
    const std::size_t room = limit.rlim_cur > used ? std::size_t(limit.rlim_cur) - used : 0;
    return std::max<std::size_t>(1, std::min(wanted, room));
}

wavfx::Failure startJob(const CliCommand& command, const std::vector<std::string>& outputs,
                        std::vector<Job>& running, std::ostream& out, std::ostream& err) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return std::strerror(errno);
    wavfx::FileDescriptor batchEnd(ends[0]), jobEnd(ends[1]);
    out.flush();
    err.flush();
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (const int signal : endingSignals())
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const pid_t batch = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        batchEnd.close();
        runJob(command, outputs, jobEnd.get(), batch, previous, running, out, err);
    }
    const int forkErrno = errno;
    if (pid > 0) {
        registerChild(pid);
        running.push_back({pid, std::move(batchEnd), std::nullopt, 0, {}});
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return std::strerror(forkErrno);
    return {};
}

bool giveInput(Job& job, std::size_t input) {
    if (!tell(job.channel.get(), std::to_string(input)))
        return false;
    job.input = input;
    return true;
}

std::vector<JobEnd> watchJobs(std::vector<Job>& running, int milliseconds) {
    std::vector<pollfd> polls;
    for (const Job& job : running)
        polls.push_back({job.channel.get(), POLLIN, 0});
    ::poll(polls.data(), polls.size(), milliseconds);
    std::vector<JobEnd> ended;
    for (auto job = running.begin(); job != running.end();) {
        drain(*job, ended);
        int status = 0;
        if (::waitpid(job->pid, &status, WNOHANG) != job->pid) {
            ++job;
            continue;
        }
        forgetChild(job->pid);
        // What it told just before it died is still in its channel.
        drain(*job, ended);
        if (job->input) {
            if (!job->partialFile.empty())
                ::unlink(job->partialFile.c_str());
            ended.push_back({*job->input, false, WIFSIGNALED(status) ? WTERMSIG(status) : 0});
        }
        job = running.erase(job);
    }
    return ended;
}

void endJobs(std::vector<Job>& running) {
    for (Job& job : running)
        job.channel.close();
    for (const Job& job : running) {
        int status = 0;
        while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
        }
        forgetChild(job.pid);
    }
    running.clear();
}
