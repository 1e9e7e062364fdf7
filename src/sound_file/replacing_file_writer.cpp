#include "sound_file/replacing_file_writer.h"

#include "base/file_io.h"
#include "flac/empty_flac.h"
#include "formats/containers.h"
#include "formats/sample_coding.h"
#include "metadata/file_metadata.h"
#include "metadata/metadata_room.h"
#include "metadata/ogg_comment_writing.h"
#include "metadata/riff_metadata.h"
#include "riff/aiff_writing.h"
#include "riff/channel_mask.h"
#include "sound_file/wav_header.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

ReplacingFileWriter::ReplacingFileWriter(const std::string& path, const SF_INFO& format,
                                         std::uint64_t frames, const struct stat* existing,
                                         const PartialFileAnnouncer& announce, bool keepExisting,
                                         bool flushReplaced,
                                         std::optional<std::uint32_t> channelMask,
                                         const Metadata& metadata)
    : Writer(format, frames), format_(format), frames_(frames), beside_(path, existing, announce),
      fd_(beside_.descriptor()), replacing_(existing != nullptr), keepExisting_(keepExisting),
      flushReplaced_(flushReplaced), channelMask_(channelMask),
      metadata_(keptIn(format.format, metadata)) {
    if (!beside_.error().empty()) {
        fail(beside_.error());
        return;
    }
    if (containerOf(format.format).ownEncoder && coding().kind == SampleCoding::Kind::Integer &&
        frames > 0) {
        flac_ = std::make_unique<FlacEncoding>(fd_.get(), format, metadata_.tags);
        fail(flac_->error());
        return;
    }
    reserveSamples();
    if (!error().empty())
        return;
    SF_INFO info = withRoomFor(format, frames);
    file_ = SndFile(sf_open_fd(fd_.get(), SFM_WRITE, &info, SF_FALSE));
    if (!file_) {
        fail(sf_strerror(nullptr));
        return;
    }
    // The same sound gives the same bytes: no PEAK chunk, which carries the time.
    sf_command(file_.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (!writeLibraryMetadata(file_.get(), format.format, metadata_))
        fail(std::string("cannot write its tags: ") + sf_strerror(file_.get()));
}

// The disk space of samples of a fixed size, whose count tells it ahead (the header and
// what follows the samples come on top): taken at once, rather than block by block as
// they are written, and a disk that cannot hold them is said before anything is
// written. Written into space already taken, the file has nothing left to allocate when
// it is renamed over the file it replaces, which a filesystem (ext4) would otherwise do
// then, in the rename. Where a filesystem cannot take space ahead, it is taken as written.
void ReplacingFileWriter::reserveSamples() {
    const double bytes = double(frames_) * double(channels()) * double(sampleBytes());
    if (bytes <= 0 || bytes >= 0x1p62)
        return;
    if (::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) != 0 && errno == ENOSPC)
        fail(systemError("cannot write"));
}

// Samples of a fixed size in place: plain ones, and G.711's byte each; 0 for any other
// (FLAC, the codecs' packets, ADPCM's blocks).
std::uint64_t ReplacingFileWriter::sampleBytes() const {
    const int encoding = format_.format & SF_FORMAT_SUBMASK;
    if (!containerOf(format_.format).inPlace)
        return 0;
    if (plainEncoding(format_.format))
        return std::uint64_t(coding().bits / 8);
    return encoding == SF_FORMAT_ULAW || encoding == SF_FORMAT_ALAW ? 1 : 0;
}

// The file beside, where it was not put in place, goes with it.
ReplacingFileWriter::~ReplacingFileWriter() { file_.close(); }

// Integers are handed over as ints and floats as floats, which libsndfile stores as they
// are: its own conversion of doubles to integers neither rounds to the nearest step of
// the sample's scale nor clips.
bool ReplacingFileWriter::put(const double* x, std::size_t frames) {
    if (flac_) {
        if (!flac_->add(integers(x, frames * channels()), frames))
            fail(flac_->error());
        return error().empty();
    }
    const auto count = sf_count_t(frames);
    sf_count_t done = 0;
    switch (coding().kind) {
    case SampleCoding::Kind::Integer:
        done = sf_writef_int(file_.get(), integers(x, frames * channels()), count);
        break;
    case SampleCoding::Kind::Float:
        floats_.assign(x, x + frames * channels());
        done = sf_writef_float(file_.get(), floats_.data(), count);
        break;
    case SampleCoding::Kind::Double:
        done = sf_writef_double(file_.get(), x, count);
        break;
    }
    if (done == count)
        return true;
    fail(sf_strerror(file_.get()));
    return false;
}

Failure ReplacingFileWriter::commit() {
    if (!error().empty())
        return error();
    checkComplete();
    if (flac_ && error().empty())
        fail(flac_->finish());
    // The library completes the header on closing.
    if (const int rc = file_.close(); rc != 0)
        fail(sf_error_number(rc));
    const std::uint64_t dataBytes = frames_ * channels() * sampleBytes();
    if (error().empty() && (format_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF &&
        dataBytes % 2 == 1 && !countTheSamplesAlone(fd_.get(), frames_, dataBytes))
        fail("cannot write the sizes of its samples");
    // libsndfile writes a mask of its own for the channel count, where a channel map it
    // has no way to give (none, 0) or one of its own would otherwise go.
    if (error().empty() && channelMask_ &&
        ((format_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX ||
         (format_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) &&
        !writeChannelMask(fd_.get(), *channelMask_))
        fail("cannot write its channel mask");
    // libsndfile writes WAV tags of its own making: the file's are put after its samples.
    if (error().empty() && containerOf(format_.format).metadata.tags == MetadataRoom::Tags::Info)
        fail(appendRiffChunks(fd_.get(), riffMetadataChunks(metadata_)));
    // libsndfile writes ten names of comments alone: the rest are put in the packet.
    if (error().empty() && (format_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
        !libraryStringsCarry(metadata_.tags))
        fail(replaceOggComments(fd_.get(), metadata_.tags));
    // libsndfile writes no ID3 chunk: the file's own goes after the samples.
    if (error().empty() && (format_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && metadata_.id3)
        fail(appendAiffChunk(fd_.get(), "ID3 ", metadata_.id3->bytes()));
    struct stat written {};
    if (error().empty() && containerOf(format_.format).ownEncoder &&
        ::fstat(fd_.get(), &written) == 0 && written.st_size == 0) {
        const std::string empty = emptyFlacStream(format_, metadata_.tags);
        if (!writeFully(fd_.get(), empty.data(), empty.size()))
            fail(systemError("cannot write"));
    }
    // The old file is only replaced by data that is known to be on disk.
    if (error().empty() && replacing_ && flushReplaced_ && ::fsync(fd_.get()) != 0)
        fail(systemError("cannot flush"));
    if (fd_.close() != 0)
        fail(systemError("cannot close"));
    if (error().empty() && !beside_.moveInPlace(keepExisting_))
        fail(systemError("cannot replace"));
    return error();
}

} // namespace wavfx
