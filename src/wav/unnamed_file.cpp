#include "wav/unnamed_file.h"

#include "wav/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace wav {

FileDescriptor unnamedTemporaryFile(std::string& error) {
    const char* folder = std::getenv("TMPDIR");
    const std::string tmp = folder && *folder ? folder : "/tmp";
    int fd = ::open(tmp.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return FileDescriptor(fd);
    // Filesystems without O_TMPFILE: a named file, unlinked at once.
    std::string name = tmp + "/wavfx-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        error = systemError("cannot make a temporary file in " + tmp);
    else
        ::unlink(name.c_str());
    return FileDescriptor(fd);
}

FileDescriptor copyOfStream(int in, std::string& error) {
    FileDescriptor copy = unnamedTemporaryFile(error);
    if (!copy.valid())
        return copy;
    std::vector<char> buffer(std::size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError("cannot read the stream");
            return {};
        }
        if (got == 0) {
            if (::lseek(copy.get(), 0, SEEK_SET) == 0)
                return copy;
            error = systemError("cannot read back its copy");
            return {};
        }
        if (!writeFully(copy.get(), buffer.data(), std::size_t(got))) {
            error = systemError("cannot copy the stream to a temporary file");
            return {};
        }
    }
}

} // namespace wav
