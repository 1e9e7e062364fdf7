#pragma once

#include "base/file_beside.h"
#include "flac/flac_encoding.h"
#include "metadata/metadata.h"
#include "sound_file/sndfile_owner.h"
#include "sound_file/writer.h"

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace wavfx {

// Writes a file under a short hidden name beside its target and renames it over the
// target once complete, so that an existing file is never damaged. Without a successful
// commit the partial file is removed; it is also registered, so that a signal that ends
// the process removes it (see temp_files.h).
class ReplacingFileWriter : public Writer {
  public:
    // `existing` is the target's status when it exists (a regular file), else null.
    // `announce`, when given, is told the partial file's name before it is made, so that
    // a process that ends before it can remove it may have another remove it.
    // `keepExisting`: a file that appears at the target meanwhile is not replaced, the
    // commit failing instead. `flushReplaced`: a file that replaces another is flushed to
    // disk before the rename. Of `metadata`, it keeps what the container holds.
    ReplacingFileWriter(const std::string& path, const SF_INFO& info, std::uint64_t frames,
                        const struct stat* existing, const PartialFileAnnouncer& announce,
                        bool keepExisting = false, bool flushReplaced = true,
                        std::optional<std::uint32_t> channelMask = std::nullopt,
                        const Metadata& metadata = {});
    ~ReplacingFileWriter() override;

    Failure commit() override;

  private:
    bool put(const double* x, std::size_t frames) override;
    void reserveSamples();
    std::uint64_t sampleBytes() const;

    SF_INFO format_;
    std::uint64_t frames_; // promised, and so written by commit()
    FileBeside beside_;
    FileDescriptor& fd_;
    bool replacing_; // an existing file: the new data is flushed before the rename
    bool keepExisting_;
    bool flushReplaced_;
    std::optional<std::uint32_t> channelMask_; // an extensible WAV's, put in on completion
    Metadata metadata_;                        // what the container keeps of it
    SndFile file_;
    std::unique_ptr<FlacEncoding> flac_; // FLAC of integers, encoded on every usable core
    std::vector<float> floats_;
};

} // namespace wavfx
