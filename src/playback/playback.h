#pragma once

#include "base/samples.h"
#include "playback/published_samples.h"

#include <rtaudio/RtAudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The settings of the one output stream: mono, 44100 Hz, 512-frame buffers requested,
// the default output device.
struct RTA {
    unsigned int bufferFrames = 512; // RtAudio writes back the count it granted
    unsigned int sampleRate = kSampleRateHz;
    unsigned int device = 0; // 0: the default output device
    RTA();
};

extern RtAudio::StreamOptions options;
extern RtAudio::StreamParameters oParams;
extern RTA rta;
// The one RtAudio object. Making it connects to the sound server, which may stall: it is
// made by madeDac(), on the stream control's thread within its bound, never before main.
// Null until then.
extern std::unique_ptr<RtAudio> dac;
// dac, made first when it is not yet; on the stream control's thread only.
RtAudio& madeDac();

// The samples the render callback plays, set before the stream is opened; nothing
// plays until then.
void playSamplesFrom(PublishedSamples& samples);

// Index in the processed samples of the next sample to play. Play resets it on the GUI
// thread while the callback advances it on the audio thread.
extern std::atomic<std::uint64_t> playPos;

// The render callback: copies the next samples to the device, silence after the last,
// and asks RtAudio to finish after the buffer that holds the last sample. Once the
// stream has failed it plays nothing more and asks RtAudio to abort the stream.
int rtCallback(void* outputBuffer, void* inputBuffer, unsigned int nFrames, double streamTime,
               RtAudioStreamStatus status, void* userData);

// Problems RtAudio meets once the stream is open. They are printed, never thrown: this
// may run on the audio thread, where an exception would end the process. A warning of
// an operation the program called (Play on a running stream) is printed each time. A
// problem met on the audio side, but for an underrun, which RtAudio recovers from, is a
// failure of the stream (a sound server gone): the first one is printed and kept, the
// callback then ends the stream, and those that follow it are not printed.
void errorCallback(RtAudioError::Type type, const std::string& errorText);

// Whether the stream has failed since it was last opened, and why.
bool streamFailed();
std::string streamFailure();
// Before the stream is opened again.
void clearStreamFailure();

// Opens the one output stream with the settings above, making dac first if need be;
// throws RtAudioError.
void openOutputStream();
