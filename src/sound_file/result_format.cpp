#include "sound_file/result_format.h"

#include "riff/channel_mask.h"

#include "formats/format_names.h"
#include "formats/named_formats.h"
#include "formats/sample_coding.h"
#include "sound_file/saving.h"
#include "sound_file/wav_header.h"

namespace wavfx {

namespace {

// Encodings written as they were read: the others are lossy or packed ones, which a
// result would lose more by a second encoding. ALAC packs without loss.
bool kept(int encoding) {
    switch (encoding) {
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return true;
    default:
        return plainEncoding(encoding);
    }
}

// "2 channels at 48000 Hz", as a refusal names a sound.
std::string channelsAt(const SF_INFO& input) {
    return std::to_string(input.channels) + (input.channels == 1 ? " channel" : " channels") +
           " at " + std::to_string(input.samplerate) + " Hz";
}

// The lossless encoding that holds what an encoding decodes to.
int losslessFor(int encoding) {
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
        return SF_FORMAT_PCM_U8; // the other 8-bit PCM, for containers of one
    case SF_FORMAT_PCM_U8:
        return SF_FORMAT_PCM_S8;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_DWVW_N:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_NMS_ADPCM_24:
        return SF_FORMAT_PCM_24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
    case SF_FORMAT_NMS_ADPCM_32:
        return SF_FORMAT_PCM_32;
    case SF_FORMAT_DOUBLE:
        return SF_FORMAT_DOUBLE;
    default:
        // Float and the lossy codecs, which decode to floats; µ-law, A-law, the ADPCMs,
        // GSM, G.72x, DPCM, 12- and 16-bit DWVW, ALAC 16, which decode to 16 bits.
        return sampleCodingOf(encoding).kind == SampleCoding::Kind::Float ? SF_FORMAT_FLOAT
                                                                          : SF_FORMAT_PCM_16;
    }
}

} // namespace

bool holds(int container, int encoding, int channels, int rate) {
    // libsndfile's check lets Opus pass at any rate, and its writer then refuses all but
    // these.
    if (encoding == SF_FORMAT_OPUS && rate != 8000 && rate != 12000 && rate != 16000 &&
        rate != 24000 && rate != 48000)
        return false;
    SF_INFO info{};
    info.format = container | encoding;
    info.channels = channels;
    info.samplerate = rate;
    return sf_format_check(&info) == SF_TRUE;
}

namespace {

FormatChoice chooseContainerAndEncoding(const std::string& output, const SF_INFO& input,
                                        std::optional<int> encoding) {
    const bool stream = writtenInPlace(output);
    const int inputContainer = input.format & SF_FORMAT_TYPEMASK;
    const int inputEncoding = input.format & SF_FORMAT_SUBMASK;
    auto fits = [&](int container, int e) {
        return stream ? streamEncoding(e) && holds(container, e, input.channels, input.samplerate)
                      : holds(container, e, input.channels, input.samplerate);
    };
    // In order of preference; the tables of the README and the manual page follow
    // losslessFor.
    const int candidates[] = {kept(inputEncoding) ? inputEncoding : 0,
                              losslessFor(inputEncoding),
                              SF_FORMAT_PCM_24,
                              SF_FORMAT_PCM_16,
                              SF_FORMAT_FLOAT,
                              inputEncoding, // a lossy codec, for a container of lossy ones
                              SF_FORMAT_VORBIS,
                              SF_FORMAT_OPUS,
                              SF_FORMAT_MPEG_LAYER_III};
    auto firstFitting = [&](int container) {
        for (const int e : candidates)
            if (e != 0 && fits(container, e))
                return e;
        return 0;
    };

    FormatChoice choice;
    choice.info.channels = input.channels;
    choice.info.samplerate = input.samplerate;
    if (!stream)
        if (choice.failure = nameRefusal(output); !choice.failure.empty())
            return choice;
    const std::optional<NamedContainer> named = stream ? std::nullopt : formatOfName(output);
    if (named && named->encoding && !encoding)
        encoding = named->encoding;
    int container = SF_FORMAT_WAV;
    if (named)
        // A WAV's name also stands for the extensible WAV it was read from.
        container = named->container == SF_FORMAT_WAV && inputContainer == SF_FORMAT_WAVEX
                        ? SF_FORMAT_WAVEX
                        : named->container;
    else if (!stream && (encoding ? fits(inputContainer, *encoding) : firstFitting(inputContainer)))
        container = inputContainer;
    if (encoding) {
        if (!fits(container, *encoding)) {
            const std::string what = *encoding == SF_FORMAT_OPUS
                                         ? std::string("Opus")
                                         : encodingWidth(*encoding) + " samples";
            choice.failure = containerName(container) + (stream ? " on a stream" : "") +
                             " cannot hold " + what + " of " + channelsAt(input);
            return choice;
        }
        choice.info.format = container | *encoding;
        return choice;
    }
    const int chosen = firstFitting(container);
    if (chosen == 0) {
        choice.failure = containerName(container) + " cannot hold " + channelsAt(input);
        return choice;
    }
    choice.info.format = container | chosen;
    return choice;
}

} // namespace

FormatChoice chooseOutputFormat(const std::string& output, const SF_INFO& input,
                                std::optional<int> encoding,
                                std::optional<std::uint32_t> inputMask) {
    FormatChoice choice = chooseContainerAndEncoding(output, input, encoding);
    const int container = choice.info.format & SF_FORMAT_TYPEMASK;
    const int chosen = choice.info.format & SF_FORMAT_SUBMASK;
    if (!choice.failure.empty())
        return choice;
    // RF64's format chunk is extensible, as libsndfile writes it: it keeps an input's mask.
    if (container == SF_FORMAT_RF64) {
        choice.channelMask = inputMask;
        return choice;
    }
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        return choice;
    const int inputContainer = input.format & SF_FORMAT_TYPEMASK;
    const SampleCoding coding = sampleCodingOf(chosen);
    // An input with a mask (WAVEX, an extensible RF64 file) gives its mask, whatever it is.
    const bool extensible =
        inputMask || inputContainer == SF_FORMAT_WAVEX ||
        (inputContainer != SF_FORMAT_WAV &&
         (input.channels > 2 || (coding.kind == SampleCoding::Kind::Integer && coding.bits > 16)));
    if (extensible && holds(SF_FORMAT_WAVEX, chosen, input.channels, input.samplerate)) {
        choice.info.format = SF_FORMAT_WAVEX | chosen;
        choice.channelMask = inputMask ? *inputMask : defaultChannelMask(input.channels);
    }
    return choice;
}

Failure nameRefusal(const std::string& output) {
    const std::string extension = extensionOf(output);
    if (extension.empty() || formatOfName(output))
        return {};
    return "." + extension + " names no container wavfx-cli writes (" + extensionList() + ")";
}

std::string encodingWidth(int format) {
    const SampleCoding coding = sampleCodingOf(format);
    if (coding.kind == SampleCoding::Kind::Integer)
        return std::to_string(coding.bits) + "-bit";
    return std::to_string(coding.bits) + "-bit float";
}

} // namespace wavfx
