#pragma once

#include "base/file_descriptor.h"
#include "metadata/metadata.h"
#include "sound_file/sndfile_owner.h"
#include "sound_file/writer.h"

#include <vector>

namespace wavfx {

// Writes standard output ("-"), a pipe or a device in place, as the samples come, as a
// WAV (or RF64) file in a stream encoding (see streamEncoding). Nothing can go back to
// complete the header, so it is written whole first, from the promised length; an
// extensible WAV's carries `channelMask`. The chunks of `metadata` follow the samples, as
// in a file.
class StreamWriter : public Writer {
  public:
    StreamWriter(const std::string& path, const SF_INFO& info, std::uint64_t frames,
                 std::uint32_t channelMask = 0, const Metadata& metadata = {});

    Failure commit() override;

  private:
    bool put(const double* x, std::size_t frames) override;
    bool writeBytes(const void* data, std::size_t size);

    FileDescriptor owned_; // the pipe or device opened by name; standard output is not ours
    int fd_;
    std::vector<unsigned char> bytes_;
    std::string trailer_; // the data's pad byte, where it ends odd, and the metadata's chunks
    // µ-law and A-law: libsndfile's headerless writer, which encodes into bytes_, so that
    // the samples are the bytes it writes in a file.
    SndFile encoder_;
};

} // namespace wavfx
