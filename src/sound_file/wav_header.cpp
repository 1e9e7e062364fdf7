#include "sound_file/wav_header.h"

#include "base/samples.h"
#include "formats/sample_coding.h"

#include <iterator>

namespace wavfx {

namespace {

// The RIFF size field counts the whole file less 8 bytes in 32 bits; the margin leaves
// room for the header chunks.
constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;

bool g711(int format) {
    const int encoding = format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_ULAW || encoding == SF_FORMAT_ALAW;
}

// µ-law and A-law store a byte a sample, from 16-bit integers.
std::uint64_t bytesPerSample(int format) {
    return g711(format) ? 1 : std::uint64_t(sampleCodingOf(format).bits / 8);
}

template <class T> void putLittleEndian(std::vector<unsigned char>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<unsigned char>((std::uint64_t(value) >> (8 * i)) & 0xFF));
}

void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

SF_INFO withRoomFor(SF_INFO info, std::uint64_t frames) {
    const std::uint64_t dataBytes =
        frames * std::uint64_t(info.channels) * bytesPerSample(info.format);
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) &&
        dataBytes > kMaxWavDataBytes)
        info.format = SF_FORMAT_RF64 | (info.format & SF_FORMAT_SUBMASK);
    return info;
}

SF_INFO savedFileInfo(std::uint64_t samples) {
    SF_INFO info{};
    info.samplerate = kSampleRateHz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    return withRoomFor(info, samples);
}

// WAV's 8-bit PCM is unsigned.
bool streamEncoding(int format) {
    return (plainEncoding(format) && (format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_S8) ||
           g711(format);
}

// As libsndfile writes a WAV file: PCM with a 16-byte format chunk; floats, µ-law and
// A-law with an 18-byte one and a fact chunk holding the frame count, which RF64 keeps in
// its ds64; an extensible WAV with a 40-byte one, its channel mask and its encoding's
// GUID, and a fact chunk.
std::uint64_t streamDataBytes(const SF_INFO& info, std::uint64_t frames) {
    return frames * std::uint64_t(info.channels) * bytesPerSample(info.format);
}

std::vector<unsigned char> streamHeader(const SF_INFO& info, std::uint64_t frames,
                                        std::uint32_t channelMask, std::uint64_t trailingBytes) {
    const auto bytes = std::uint32_t(bytesPerSample(info.format));
    const auto channels = std::uint32_t(info.channels);
    const auto rate = std::uint32_t(info.samplerate);
    const bool floats = sampleCodingOf(info.format).kind != SampleCoding::Kind::Integer;
    const bool extensible = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX;
    const bool extended = floats || g711(info.format);
    const std::uint64_t dataBytes = frames * channels * bytes;
    const std::uint64_t afterData = (dataBytes & 1) + trailingBytes;
    const bool rf64 = (withRoomFor(info, frames).format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
    const std::uint32_t fmtBytes = extensible ? 40 : extended ? 18 : 16;
    const bool fact = (extensible || extended) && !rf64;
    // After the RIFF size field: the WAVE tag, ds64 or fact, fmt and the data chunk's header.
    const std::uint64_t headerBytes = 4 + (rf64 ? 36 : 0) + (8 + fmtBytes) + (fact ? 12 : 0) + 8;
    std::vector<unsigned char> h;
    h.reserve(112);
    putTag(h, rf64 ? "RF64" : "RIFF");
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu
                                           : std::uint32_t(headerBytes + dataBytes + afterData));
    putTag(h, "WAVE");
    if (rf64) {
        putTag(h, "ds64");
        putLittleEndian<std::uint32_t>(h, 28);
        putLittleEndian<std::uint64_t>(h, headerBytes + dataBytes + afterData);
        putLittleEndian<std::uint64_t>(h, dataBytes);
        putLittleEndian<std::uint64_t>(h, frames);
        putLittleEndian<std::uint32_t>(h, 0);
    }
    putTag(h, "fmt ");
    putLittleEndian<std::uint32_t>(h, fmtBytes);
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    // IEEE float, µ-law, A-law or PCM
    const std::uint16_t tag = floats                       ? 3
                              : encoding == SF_FORMAT_ULAW ? 7
                              : encoding == SF_FORMAT_ALAW ? 6
                                                           : 1;
    putLittleEndian<std::uint16_t>(h, extensible ? 0xFFFE : tag);
    putLittleEndian<std::uint16_t>(h, std::uint16_t(channels));
    putLittleEndian<std::uint32_t>(h, rate);
    putLittleEndian<std::uint32_t>(h, rate * channels * bytes);
    putLittleEndian<std::uint16_t>(h, std::uint16_t(channels * bytes));
    putLittleEndian<std::uint16_t>(h, std::uint16_t(8 * bytes));
    if (extensible) {
        putLittleEndian<std::uint16_t>(h, 22);
        putLittleEndian<std::uint16_t>(h, std::uint16_t(8 * bytes)); // every bit holds
        putLittleEndian<std::uint32_t>(h, channelMask);
        // The encoding's GUID: its format tag, then the fixed part of KSDATAFORMAT.
        putLittleEndian<std::uint16_t>(h, tag);
        const unsigned char rest[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        h.insert(h.end(), std::begin(rest), std::end(rest));
    } else if (extended) {
        putLittleEndian<std::uint16_t>(h, 0);
    }
    if (fact) {
        putTag(h, "fact");
        putLittleEndian<std::uint32_t>(h, 4);
        putLittleEndian<std::uint32_t>(h, std::uint32_t(frames));
    }
    putTag(h, "data");
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu : std::uint32_t(dataBytes));
    return h;
}

} // namespace wavfx
