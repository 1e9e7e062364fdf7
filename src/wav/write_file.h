#pragma once

#include "wav/samples.h"
#include "wav/writer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace wav {

// The writer for `path`: a new file beside the target, moved over it once complete
// (ReplacingFileWriter); in place, header first, for standard output ("-"), a pipe or a
// device (StreamWriter).
std::unique_ptr<Writer> openWriter(const std::string& path, std::uint64_t samples);

// Writes samples as a one-channel 44100 Hz WAV file of 64-bit floats. An existing file
// is replaced only once the new one is completely written; on failure it stays as it
// was and no partial file remains. Returns the reason of a failure, empty on success.
std::string writeFile(const std::string& path, const Samples& samples);

} // namespace wav
