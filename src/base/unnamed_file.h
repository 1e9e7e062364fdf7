#pragma once

#include "base/failures.h"
#include "base/file_descriptor.h"

#include <string>

namespace wavfx {

// A file without a name in the system's temporary folder (TMPDIR, else /tmp), gone with
// the process however it ends.
Made<FileDescriptor> unnamedTemporaryFile();

// A stream (a pipe, a FIFO) copied to its end into such a file, positioned at its
// start.
Made<FileDescriptor> copyOfStream(int in);

} // namespace wavfx
