#pragma once

#include "base/failures.h"
#include "base/file_descriptor.h"

#include <functional>
#include <string>

#include <sys/stat.h>

namespace wavfx {

// Told a partial file's name before it is made, so that a process that ends before it
// can remove it may have another remove it.
using PartialFileAnnouncer = std::function<void(const std::string&)>;

// A file made under a short hidden name beside a target and renamed over it once whole,
// so that an existing file is never damaged. Without a move in place the file is
// removed; it is also registered, so that a signal that ends the process removes it
// (see temp_files.h). Through a link, the file linked to is the target.
class FileBeside {
  public:
    // `existing` is the target's status when it exists (a regular file), else null: the
    // file made takes its mode and, where the process may give them (root), its owner and
    // group; a new target gets the mode new files get.
    FileBeside(const std::string& target, const struct stat* existing,
               const PartialFileAnnouncer& announce = {});
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Why the file could not be made; empty where it was.
    const Failure& error() const { return error_; }
    FileDescriptor& descriptor() { return fd_; }
    const std::string& target() const { return target_; }

    // Renames the file over the target; with `keepExisting`, fails where a file is there
    // (one made after the write began too). False with errno where it failed.
    bool moveInPlace(bool keepExisting);

  private:
    void create(mode_t mode, const PartialFileAnnouncer& announce);

    std::string target_;
    std::string temp_;  // the file being written, while it is not in place
    int tempSlot_ = -1; // its entry among the files removed on a signal
    FileDescriptor fd_;
    Failure error_;
};

// Whether a file of this process is being moved, or was moved, in place: from just before
// its rename, so that a signal's handler told of it does not end a run with a failure
// in the moment its result replaces its target (see cli/signals). A rename that fails
// sets it back.
bool movingInPlace();

} // namespace wavfx
