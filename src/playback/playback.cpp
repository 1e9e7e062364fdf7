#include "playback/playback.h"

#include "playback/stream_control.h"

#include <algorithm>
#include <cstring>
#include <iostream>

// Defined in this order: the RTA constructor fills oParams and the flags of options.
RtAudio::StreamOptions options;
RtAudio::StreamParameters oParams;
RTA rta;
std::atomic<std::uint64_t> playPos{0};
std::unique_ptr<RtAudio> dac;

namespace {

std::atomic<PublishedSamples*> played{nullptr};

// The first failure since the stream was opened. The text is written once, before the
// flag is raised, and read only after it is seen raised.
std::atomic<bool> failed{false};
std::atomic<bool> failing{false}; // the text is being written
char failureText[512];

bool isUnderrun(const std::string& text) { return text.find("underrun") != std::string::npos; }

} // namespace

RTA::RTA() {
    oParams.deviceId = 0;
    oParams.nChannels = 1;
    oParams.firstChannel = 0;
    options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_HOG_DEVICE | RTAUDIO_SCHEDULE_REALTIME;
}

int rtCallback(void* outputBuffer, void*, unsigned int nFrames, double, RtAudioStreamStatus status,
               void*) {
    auto* out = static_cast<double*>(outputBuffer);
    if (failed.load(std::memory_order_acquire)) {
        std::fill(out, out + nFrames, 0.0);
        return 2;
    }
    if (status)
        std::cout << "Stream underflow detected!" << std::endl;

    PublishedSamples* source = played.load(std::memory_order_acquire);
    const Samples* samples = source ? source->acquire() : nullptr;
    const std::uint64_t size = samples ? samples->size() : 0;
    std::uint64_t pos = playPos.load();
    const std::uint64_t from = std::min(pos, size);
    const auto count = static_cast<unsigned int>(std::min<std::uint64_t>(nFrames, size - from));
    if (samples) {
        std::copy_n(samples->data() + from, count, out);
        source->release();
    }
    std::fill(out + count, out + nFrames, 0.0);

    // Play may have reset the position meanwhile: its reset wins and playback goes on.
    const std::uint64_t next = from + count;
    if (!playPos.compare_exchange_strong(pos, next))
        return 0;
    return next >= size ? 1 : 0;
}

void errorCallback(RtAudioError::Type type, const std::string& errorText) {
    if (!onStreamOperationThread() && !(type == RtAudioError::WARNING && isUnderrun(errorText))) {
        // Only the first failure is told; the stream ends on the callback's next call.
        if (failing.exchange(true))
            return;
        const std::size_t length = std::min(errorText.size(), sizeof failureText - 1);
        std::memcpy(failureText, errorText.data(), length);
        failureText[length] = '\0';
        failed.store(true, std::memory_order_release);
    }
    std::cout << "in errorCallback" << std::endl;
    std::cerr << '\n' << errorText << "\n\n";
}

void playSamplesFrom(PublishedSamples& samples) {
    played.store(&samples, std::memory_order_release);
}

bool streamFailed() { return failed.load(std::memory_order_acquire); }

std::string streamFailure() { return streamFailed() ? std::string(failureText) : std::string(); }

void clearStreamFailure() {
    failed.store(false);
    failing.store(false);
}

RtAudio& madeDac() {
    if (!dac)
        dac = std::make_unique<RtAudio>(RtAudio::UNSPECIFIED);
    return *dac;
}

void openOutputStream() {
    RtAudio& made = madeDac();
    if (rta.device == 0)
        oParams.deviceId = made.getDefaultOutputDevice();
    made.openStream(&oParams, nullptr, RTAUDIO_FLOAT64, rta.sampleRate, &rta.bufferFrames,
                    &rtCallback, nullptr, &options, &errorCallback);
}
