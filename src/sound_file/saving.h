#pragma once

#include "base/progress.h"
#include "base/samples.h"
#include "metadata/metadata.h"
#include "sound_file/writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace wavfx {

// Whether `path` is written in place, as it goes: standard output ("-"), a pipe or a
// device, which cannot be replaced by a rename.
bool writtenInPlace(const std::string& path);

// What becomes of a file already at the target: replaced once the new one is complete,
// or kept, the write then failing.
enum class Existing { Replace, Keep };

// The writer for `path` in `info`'s format: a new file beside the target, moved over it
// once complete (ReplacingFileWriter, which tells `announce` the partial file's name
// before it makes it); in place, header first, where writtenInPlace (StreamWriter).
// `flushReplaced`: a file that replaces another is flushed to disk before the rename, so
// that a power cut cannot leave neither (the window, as editors do); without it the
// replacement is left to the system, as coreutils and SoX leave it. `channelMask`: the
// speaker positions an extensible WAV's channels stand at. `metadata`: what the file says
// of its sound, of which the writer keeps what the container holds (see keptIn).
std::unique_ptr<Writer> openWriter(const std::string& path, const SF_INFO& info,
                                   std::uint64_t frames, const PartialFileAnnouncer& announce = {},
                                   Existing existing = Existing::Replace, bool flushReplaced = true,
                                   std::optional<std::uint32_t> channelMask = std::nullopt,
                                   const Metadata& metadata = {});

// Writes samples as a one-channel 44100 Hz WAV file of 64-bit floats. An existing file
// is replaced only once the new one is completely written; on failure it stays as it
// was and no partial file remains. A named pipe or a device is refused before anything
// opens it. Returns the reason of a failure, empty on success.
// `progress`, when given, is told the part of the samples written.
Failure saveWindowFile(const std::string& path, const Samples& samples,
                       const Progress& progress = {});

} // namespace wavfx
