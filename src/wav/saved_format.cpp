#include "wav/saved_format.h"

namespace wav {

namespace {

// The RIFF size field counts the whole file less 8 bytes in 32 bits; the margin leaves
// room for the header chunks.
bool needsRf64(std::uint64_t samples) {
    constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 4096;
    return samples > kMaxWavDataBytes / sizeof(double);
}

template <class T> void putLittleEndian(std::vector<unsigned char>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<unsigned char>((std::uint64_t(value) >> (8 * i)) & 0xFF));
}

void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

SF_INFO savedFileInfo(std::uint64_t samples) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = (needsRf64(samples) ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_DOUBLE;
    return info;
}

std::vector<unsigned char> savedFileHeader(std::uint64_t samples) {
    const std::uint64_t dataBytes = samples * sizeof(double);
    const bool rf64 = needsRf64(samples);
    std::vector<unsigned char> h;
    h.reserve(80);
    putTag(h, rf64 ? "RF64" : "RIFF");
    // RIFF: the WAVE tag, fmt, fact and the data chunk's header; RF64: WAVE, ds64, fmt.
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu : std::uint32_t(50 + dataBytes));
    putTag(h, "WAVE");
    if (rf64) {
        putTag(h, "ds64");
        putLittleEndian<std::uint32_t>(h, 28);
        putLittleEndian<std::uint64_t>(h, 74 + dataBytes);
        putLittleEndian<std::uint64_t>(h, dataBytes);
        putLittleEndian<std::uint64_t>(h, samples);
        putLittleEndian<std::uint32_t>(h, 0);
    }
    putTag(h, "fmt ");
    putLittleEndian<std::uint32_t>(h, 18);
    putLittleEndian<std::uint16_t>(h, 3); // IEEE float
    putLittleEndian<std::uint16_t>(h, 1);
    putLittleEndian<std::uint32_t>(h, 44100);
    putLittleEndian<std::uint32_t>(h, 44100 * sizeof(double));
    putLittleEndian<std::uint16_t>(h, sizeof(double));
    putLittleEndian<std::uint16_t>(h, 64);
    putLittleEndian<std::uint16_t>(h, 0);
    if (!rf64) {
        putTag(h, "fact");
        putLittleEndian<std::uint32_t>(h, 4);
        putLittleEndian<std::uint32_t>(h, std::uint32_t(samples));
    }
    putTag(h, "data");
    putLittleEndian<std::uint32_t>(h, rf64 ? 0xFFFFFFFFu : std::uint32_t(dataBytes));
    return h;
}

} // namespace wav
