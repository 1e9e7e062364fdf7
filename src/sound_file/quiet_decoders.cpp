#include "sound_file/quiet_decoders.h"

#include <atomic>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace wavfx {

namespace {

std::atomic<bool> quietLibraries{false};
std::mutex quietMutex;
int quietDepth = 0;
int savedStderr = -1;

} // namespace

void quietDecoders(bool quiet) { quietLibraries = quiet; }

QuietDecoders::QuietDecoders(bool mayPrint) : active_(mayPrint && quietLibraries.load()) {
    if (!active_)
        return;
    std::lock_guard<std::mutex> lock(quietMutex);
    if (quietDepth++ > 0)
        return;
    savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && null >= 0)
        ::dup2(null, STDERR_FILENO);
    if (null >= 0)
        ::close(null);
}

QuietDecoders::~QuietDecoders() {
    if (!active_)
        return;
    std::lock_guard<std::mutex> lock(quietMutex);
    if (--quietDepth > 0 || savedStderr < 0)
        return;
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(std::exchange(savedStderr, -1));
}

} // namespace wavfx
