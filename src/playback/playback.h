#pragma once

#include <rtaudio/RtAudio.h>

#include <atomic>
#include <cstdint>
#include <string>

// The settings of the one output stream: mono, 44100 Hz, 512-frame buffers requested,
// the default output device.
struct RTA {
    unsigned int bufferFrames = 512; // RtAudio writes back the count it granted
    unsigned int sampleRate = 44100;
    unsigned int device = 0; // 0: the default output device
    RTA();
};

extern RtAudio::StreamOptions options;
extern RtAudio::StreamParameters oParams;
extern RTA rta;
extern RtAudio dac;

// Index in the processed samples of the next sample to play. Play resets it on the GUI
// thread while the callback advances it on the audio thread.
extern std::atomic<std::uint64_t> playPos;

// The render callback: copies the next samples to the device, silence after the last,
// and asks RtAudio to finish after the buffer that holds the last sample.
int rtCallback(void* outputBuffer, void* inputBuffer, unsigned int nFrames, double streamTime,
               RtAudioStreamStatus status, void* userData);

// Problems RtAudio meets once the stream is open. They are printed, never thrown: this
// may run on the audio thread, where an exception would end the process.
void errorCallback(RtAudioError::Type type, const std::string& errorText);
