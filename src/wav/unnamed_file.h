#pragma once

#include "wav/failures.h"
#include "wav/file_descriptor.h"

#include <string>

namespace wav {

// A file without a name in the system's temporary folder (TMPDIR, else /tmp), gone with
// the process however it ends.
Made<FileDescriptor> unnamedTemporaryFile();

// A stream (a pipe, a FIFO) copied to its end into such a file, positioned at its
// start.
Made<FileDescriptor> copyOfStream(int in);

} // namespace wav
