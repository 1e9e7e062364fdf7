#include "sound_file/cut_claims.h"

#include "formats/sample_coding.h"
#include "ogg/ogg_pages.h"
#include "riff/riff_chunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace wavfx {

namespace {

// What libsndfile noted of a file so far.
std::string libraryLog(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log - 1);
    return log;
}

// The frames a NIST header counts ("sample_count -i N", in its text): libsndfile takes
// the length from the file's size instead and notes nothing of a cut.
std::optional<std::uint64_t> nistSampleCount(int fd) {
    char header[1025] = {};
    const ssize_t got = ::pread(fd, header, sizeof header - 1, 0);
    if (got <= 0)
        return std::nullopt;
    const char* field = std::strstr(header, "\nsample_count -i ");
    unsigned long long count = 0;
    if (!field || std::sscanf(field, "\nsample_count -i %llu", &count) != 1)
        return std::nullopt;
    return count;
}

// The sizes libsndfile noted of a file's header, "key : N" or "key : N (should be M)".
struct Noted {
    long long dataClaimed = -1; // the data's size, as the header states it
    long long dataHeld = -1;    // what the file holds of it, where that is less
    long long ds64Data = -1;    // RF64's own 64-bit data size
    long long factFrames = -1;  // a WAV's fact chunk: the frames of packed samples
    long long blockAlign = -1, samplesPerBlock = -1;
    long long commFrames = -1; // AIFF's COMM chunk: frames, or IMA ADPCM's blocks
    bool wholeBlocks = false;  // a block cut short decodes to nothing
};

// The data's size is the data chunk's ("data", AIFF's "SSND", AU's "Data Size"); W64
// notes only its whole file's ("riff"), whose data ends it.
Noted notedSizes(const std::string& log) {
    Noted noted;
    bool ssnd = false; // the data's size was SSND's, whose offset is not yet taken off
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const std::string text = log.substr(at, end - at);
        at = end + 1;
        const auto start = text.find_first_not_of(' '), colon = text.find(':');
        if (start == std::string::npos || colon == std::string::npos || colon < start)
            continue;
        std::string key = text.substr(start, colon - start);
        key.erase(key.find_last_not_of(' ') + 1);
        long long n = -1, m = -1;
        const int found = std::sscanf(text.c_str() + colon + 1, " %lld (should be %lld)", &n, &m);
        if (found < 1)
            continue;
        if ((key == "data" || key == "SSND" || key == "Data Size" || key == "riff") &&
            noted.dataClaimed < 0) {
            // AIFF's sound data chunk starts with 8 bytes of offset and block size.
            const long long header = key == "SSND" ? 8 : 0;
            noted.dataClaimed = n - header;
            noted.dataHeld = (found == 2 && m < n ? m : n) - header;
            ssnd = key == "SSND";
        } else if (key == "Offset" && ssnd && n > 0) {
            // The samples start that far into SSND's data (AFsp writes such files).
            noted.dataClaimed = std::max(0LL, noted.dataClaimed - n);
            noted.dataHeld = std::max(0LL, noted.dataHeld - n);
            ssnd = false;
        } else if (key == "Data size") {
            noted.ds64Data = n;
        } else if (key == "frames" && noted.factFrames < 0) {
            noted.factFrames = n;
        } else if (key == "Block Align") {
            noted.blockAlign = n;
        } else if (key == "Samples/Block") {
            noted.samplesPerBlock = n;
        } else if (key == "Frames" && noted.commFrames < 0) {
            noted.commFrames = n;
        }
    }
    return noted;
}

// Sizes a stream writes where it cannot come back to state its length: all ones, and
// SoX's placeholder for a pipe.
bool openLength(long long size) { return size == 0xFFFFFFFFLL || size == 0x7FFFF000LL; }

// Encodings whose samples are packed a byte each (G.711) or in blocks (ADPCM, GSM).
bool packedEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
        return true;
    default:
        return false;
    }
}

// The frames `bytes` of packed data hold. A block's frames come whole, or, for a last
// block cut short, as far as its bytes go: an IMA ADPCM block starts with a frame in a
// header of 4 bytes a channel, then 2 frames a byte (mono) or 8 frames per 4 bytes a
// channel; an MS ADPCM block with 2 frames in a header of 7 bytes a channel, then a
// frame per byte a channel (2 a byte in mono). A GSM block decodes only whole.
std::uint64_t framesIn(long long bytes, int format, int channels, const Noted& noted) {
    if (bytes <= 0)
        return 0;
    const int encoding = format & SF_FORMAT_SUBMASK;
    if (encoding == SF_FORMAT_ULAW || encoding == SF_FORMAT_ALAW)
        return std::uint64_t(bytes / channels);
    if (noted.blockAlign <= 0 || noted.samplesPerBlock <= 0)
        return ~std::uint64_t(0);
    const auto whole =
        std::uint64_t(bytes / noted.blockAlign) * std::uint64_t(noted.samplesPerBlock);
    const long long rest = noted.wholeBlocks ? 0 : bytes % noted.blockAlign;
    long long partial = 0;
    if (encoding == SF_FORMAT_IMA_ADPCM && rest >= 4LL * channels)
        partial = channels == 1 ? 1 + 2 * (rest - 4)
                                : 1 + 8 * ((rest - 4LL * channels) / (4LL * channels));
    else if (encoding == SF_FORMAT_MS_ADPCM && rest >= 7LL * channels)
        partial = 2 + (rest - 7LL * channels) * (channels == 1 ? 2 : 1) / channels;
    return whole + std::uint64_t(std::min(partial, noted.samplesPerBlock));
}

// The bytes after the header of a WAV data chunk of size 0 that are not the file's other
// chunks, from the file's own chunks: the walk hands such a data chunk over with them as
// its size.
std::uint64_t bytesAfterAnEmptyDataChunk(int fd) {
    std::uint64_t unread = 0;
    forEachRiffChunk(fd, [&](const std::string& id, std::uint64_t, std::uint64_t size) {
        if (id != "data")
            return true;
        unread = size;
        return false;
    });
    return unread;
}

} // namespace

Claims claimsOf(SNDFILE* file, const SF_INFO& info, int fd) {
    Claims claims;
    const bool plain = plainEncoding(info.format);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_NIST) {
        const std::optional<std::uint64_t> counted = plain ? nistSampleCount(fd) : std::nullopt;
        if (counted && *counted > std::uint64_t(info.frames))
            claims.claimed = counted;
        return claims;
    }
    if (!plain && !packedEncoding(info.format))
        return claims;
    Noted noted = notedSizes(libraryLog(file));
    // AIFF states no block size: GSM 6.10 packs 160 samples in 33 bytes, IMA ADPCM (Apple's
    // IMA4) 64 samples a channel in 34 bytes a channel, and COMM counts IMA's blocks.
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && noted.commFrames >= 0 &&
        (encoding == SF_FORMAT_GSM610 || encoding == SF_FORMAT_IMA_ADPCM)) {
        const bool ima = encoding == SF_FORMAT_IMA_ADPCM;
        noted.blockAlign = ima ? 34LL * info.channels : 33;
        noted.samplesPerBlock = ima ? 64 : 160;
        noted.factFrames = ima ? noted.commFrames * 64 : noted.commFrames;
        noted.wholeBlocks = true;
    }
    // COMM counts the frames of µ-law, A-law and the like as WAV's fact chunk does: bytes
    // of SSND past them are padding, not sound.
    const bool aiffCount = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF &&
                           noted.commFrames > 0 && noted.factFrames < 0;
    if (aiffCount)
        noted.factFrames = noted.commFrames;
    const auto delivered = std::uint64_t(info.frames);
    if (delivered == 0 && noted.dataClaimed == 0)
        claims.unreadBytes = bytesAfterAnEmptyDataChunk(fd);
    if (plain) {
        // What is missing, in whole frames, is what the header claims beyond what the file
        // holds. RF64 states its data's size in its ds64 chunk, and its RIFF size may count
        // a trailing chunk cut off after complete data.
        const auto frameBytes =
            std::uint64_t(info.channels) * std::uint64_t(sampleCodingOf(info.format).bits / 8);
        std::uint64_t claimed = delivered;
        if (noted.ds64Data >= 0)
            claimed = (std::uint64_t(noted.ds64Data) + frameBytes - 1) / frameBytes;
        else if (noted.dataClaimed >= 0 && !openLength(noted.dataClaimed))
            claimed +=
                (std::uint64_t(noted.dataClaimed - noted.dataHeld) + frameBytes - 1) / frameBytes;
        // AIFF counts its frames in COMM too, which may claim more than SSND holds, or
        // fewer: the bytes of SSND past them are not sound. (A COMM of no frames beside
        // samples, as a writer that never came back to count them leaves it, counts none.)
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && noted.commFrames > 0) {
            claimed = std::max(claimed, std::uint64_t(noted.commFrames));
            if (std::uint64_t(noted.commFrames) < delivered) {
                claims.held = std::uint64_t(noted.commFrames);
                claims.padded = true;
            }
        }
        if (claimed > delivered)
            claims.claimed = claimed;
        return claims;
    }
    if (noted.dataClaimed < 0 || openLength(noted.dataClaimed))
        return claims;
    // Packed samples: what the data's bytes hold, and no more than the fact chunk counts.
    std::uint64_t held = framesIn(noted.dataHeld, info.format, info.channels, noted);
    if (noted.factFrames >= 0)
        held = std::min(held, std::uint64_t(noted.factFrames));
    if (held < delivered) {
        claims.held = held;
        claims.padded = aiffCount && held == std::uint64_t(noted.commFrames);
    }
    std::uint64_t claimed = framesIn(noted.dataClaimed, info.format, info.channels, noted);
    if (noted.factFrames >= 0)
        claimed = std::min(claimed, std::uint64_t(noted.factFrames));
    if (claimed > std::min(held, delivered) && claimed != ~std::uint64_t(0))
        claims.claimed = claimed;
    return claims;
}

// Whether an Ogg stream ends with a whole page that ends it (the end-of-stream flag): the
// stream's own word that nothing is missing. libsndfile's note of a missing flag also
// comes for whole files, short ones among them. The last whole page decides; bytes after
// a page that ends the stream (a tagger's, a download's padding) are not the stream.
bool oggEndsWhole(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 27)
        return false;
    const off_t size = st.st_size;
    const off_t from = std::max<off_t>(0, size - 65307); // the largest page, and its start
    std::string tail(std::size_t(size - from), '\0');
    if (::pread(fd, tail.data(), tail.size(), from) != ssize_t(tail.size()))
        return false;
    // A capture pattern inside a page's data, or in the bytes after the stream, is no
    // page: a page is whole and holds its checksum.
    for (std::size_t at = tail.size(); at > 0;) {
        at = tail.rfind("OggS", at - 1);
        if (at == std::string::npos)
            return false;
        if (tail.size() - at < 27)
            continue;
        const auto* page = reinterpret_cast<const unsigned char*>(tail.data() + at);
        const std::size_t segments = page[26];
        if (tail.size() - at < 27 + segments)
            continue;
        std::size_t length = 27 + segments;
        for (std::size_t s = 0; s < segments; ++s)
            length += page[27 + s];
        if (at + length <= tail.size() && oggPageChecks(page, length))
            return (page[5] & 0x04) != 0;
    }
    return false;
}

bool mpegInRiff(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return (format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG &&
           (subtype == SF_FORMAT_MPEG_LAYER_I || subtype == SF_FORMAT_MPEG_LAYER_II ||
            subtype == SF_FORMAT_MPEG_LAYER_III);
}

bool cutWithoutACount(SNDFILE* file, const SF_INFO& info, int fd) {
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG)
        return !oggEndsWhole(fd);
    const std::string log = libraryLog(file);
    // MPEG audio in a WAV file counts nothing of its own: its data chunk says that some
    // is missing, not how many frames.
    if (mpegInRiff(info.format)) {
        const Noted noted = notedSizes(log);
        return noted.dataHeld >= 0 && noted.dataHeld < noted.dataClaimed;
    }
    return log.find("File ended unexpectedly without an End-Of-Stream flag") != std::string::npos ||
           log.find("Seems to be a truncated file") != std::string::npos;
}

} // namespace wavfx
