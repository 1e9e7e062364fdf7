#pragma once

#include "wav/file_descriptor.h"

#include <string>

namespace wav {

// A file without a name in the system's temporary folder (TMPDIR, else /tmp), gone with
// the process however it ends; invalid, with the reason in `error`, when none can be
// made.
FileDescriptor unnamedTemporaryFile(std::string& error);

// A stream (a pipe, a FIFO) copied to its end into such a file, positioned at its
// start; invalid, with the reason in `error`, when it cannot be.
FileDescriptor copyOfStream(int in, std::string& error);

} // namespace wav
