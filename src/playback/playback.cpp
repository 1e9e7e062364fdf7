#include "playback/playback.h"

#include "app/state.h"

#include <algorithm>
#include <iostream>

// Defined in this order: the RTA constructor fills oParams and the flags of options.
RtAudio::StreamOptions options;
RtAudio::StreamParameters oParams;
RTA rta;
std::atomic<std::uint64_t> playPos{0};
RtAudio dac(RtAudio::UNSPECIFIED);

RTA::RTA() {
    oParams.deviceId = 0;
    oParams.nChannels = 1;
    oParams.firstChannel = 0;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_HOG_DEVICE | RTAUDIO_SCHEDULE_REALTIME;
}

int rtCallback(void* outputBuffer, void*, unsigned int nFrames, double, RtAudioStreamStatus status,
               void*) {
    if (status)
        std::cout << "Stream underflow detected!" << std::endl;

    auto* out = static_cast<double*>(outputBuffer);
    const Samples* samples = veffect.acquire();
    const std::uint64_t size = samples->size();
    std::uint64_t pos = playPos.load();
    const std::uint64_t from = std::min(pos, size);
    const auto count = static_cast<unsigned int>(std::min<std::uint64_t>(nFrames, size - from));
    std::copy_n(samples->data() + from, count, out);
    veffect.release();
    std::fill(out + count, out + nFrames, 0.0);

    // Play may have reset the position meanwhile: its reset wins and playback goes on.
    const std::uint64_t next = from + count;
    if (!playPos.compare_exchange_strong(pos, next))
        return 0;
    return next >= size ? 1 : 0;
}

void errorCallback(RtAudioError::Type, const std::string& errorText) {
    std::cout << "in errorCallback" << std::endl;
    std::cerr << '\n' << errorText << "\n\n";
}
