#include "base/unnamed_file.h"

#include "base/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The system's temporary folder: TMPDIR, else /tmp.
std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

} // namespace

namespace wavfx {

Made<FileDescriptor> unnamedTemporaryFile() {
    const std::string tmp = temporaryFolder();
    int fd = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return {FileDescriptor(fd), {}};
    // Filesystems without O_TMPFILE: a named file, unlinked at once.
    std::string name = tmp + "/wavfx-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return {{}, systemError("cannot make a temporary file in " + tmp)};
    ::unlink(name.c_str());
    return {FileDescriptor(fd), {}};
}

Made<FileDescriptor> copyOfStream(int in) {
    Made<FileDescriptor> copy = unnamedTemporaryFile();
    if (!copy.failure.empty())
        return copy;
    std::vector<char> buffer(std::size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, systemError("cannot read the stream")};
        if (got == 0) {
            if (::lseek(copy.value.get(), 0, SEEK_SET) == 0)
                return copy;
            return {{}, systemError("cannot read back its copy")};
        }
        if (!writeFully(copy.value.get(), buffer.data(), std::size_t(got)))
            return {{}, systemError("cannot copy the stream to a temporary file")};
    }
}

} // namespace wavfx
