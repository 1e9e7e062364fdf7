#include "base/file_beside.h"

#include "base/file_io.h"
#include "base/temp_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace wavfx {

namespace {

std::atomic<bool> moving{false};

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

FileBeside::FileBeside(const std::string& target, const struct stat* existing,
                       const PartialFileAnnouncer& announce)
    : target_(target) {
    if (existing) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    create(existing ? existing->st_mode & 07777 : newFileMode(), announce);
    if (!error_.empty())
        return;
    // The file it replaces keeps its owner and group, where the process may give them
    // (root); the bits set above come after, as a change of owner clears set-ID bits.
    if (existing && ::geteuid() == 0 &&
        (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())) {
        if (::fchown(fd_.get(), existing->st_uid, existing->st_gid) != 0 ||
            ::fchmod(fd_.get(), existing->st_mode & 07777) != 0)
            error_ = systemError("cannot keep its owner");
    }
}

// A short hidden name, so that a name as long as the folder allows still has room beside
// it, drawn at random and made only where no file has it. The name is announced before
// the file is made; signals are held while it is made and registered, so that one
// cannot leave it behind unregistered.
void FileBeside::create(mode_t mode, const PartialFileAnnouncer& announce) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    int fd = -1, savedErrno = EEXIST;
    sigset_t all, previous;
    sigfillset(&all);
    for (int attempt = 0; attempt < 100 && fd < 0 && savedErrno == EEXIST; ++attempt) {
        temp_ = folderOf(target_) + "/.wavfx-";
        for (int i = 0; i < 6; ++i)
            temp_ += kLetters[random() % (sizeof kLetters - 1)];
        if (announce)
            announce(temp_);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        savedErrno = errno;
        if (fd >= 0)
            tempSlot_ = registerTempFile(temp_.c_str());
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    fd_ = FileDescriptor(fd);
    errno = savedErrno;
    if (!fd_.valid()) {
        temp_.clear();
        error_ = systemError("cannot create a file beside it");
    } else if (::fchmod(fd_.get(), mode) != 0) {
        error_ = systemError("cannot set permissions");
    }
}

// A kept file is never replaced: the move fails where the target exists (a filesystem
// without that kind of rename links the name, which fails the same way, and removes the
// partial one).
bool FileBeside::moveInPlace(bool keepExisting) {
    moving = true;
    bool moved = false;
    if (!keepExisting) {
        moved = ::rename(temp_.c_str(), target_.c_str()) == 0;
    } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) ==
               0) {
        moved = true;
    } else if ((errno == EINVAL || errno == ENOSYS) &&
               ::link(temp_.c_str(), target_.c_str()) == 0) {
        ::unlink(temp_.c_str());
        moved = true;
    }
    if (moved) {
        temp_.clear();
    } else {
        const int failed = errno;
        moving = false;
        errno = failed;
    }
    return moved;
}

bool movingInPlace() { return moving; }

FileBeside::~FileBeside() {
    fd_.close();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    forgetTempFile(tempSlot_);
}

} // namespace wavfx
