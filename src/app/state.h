#pragma once

#include "app/shared_samples.h"
#include "base/samples.h"
#include "effects/effects.h"
#include "playback/published_samples.h"
#include "sound_file/loading.h"

#include <sndfile.h>

#include <functional>
#include <string>
#include <vector>

class QLabel;

// The process-wide state every command works on. It lives for the whole run and is
// touched on the GUI thread only, except the processed samples, which playback reads.

extern SharedSamples vsamps;     // the samples of the file opened last, as read
extern PublishedSamples veffect; // the processed samples: played and saved
extern SF_INFO mysfinfo;         // the header of the file opened last
// Told how far readWav, an effect and writeWav are while they run, when set (the window
// sets it around a step that may take a while).
extern Progress stepProgress;

// Effect parameters, written by the controls and read by the effects.
extern double changeSpeed_rate;
extern int echo_num;
extern double echo_delay;
extern double echo_damp;
extern int snip_maxLen;
extern int snip_reps;

// Reads a file into new samples, every frame it delivers, and records its header in
// mysfinfo. A file that cannot be opened gives no samples and an all-zero header;
// `error`, when given, receives the reason (empty on success), and `warnings` what the
// user should know of a file that was read (a damaged file, another rate). Throws
// std::bad_alloc, leaving mysfinfo as it was, when the samples cannot be held in memory.
Samples readWav(std::string path, std::string* error = nullptr,
                std::vector<std::string>* warnings = nullptr);
// readWav's second half, for a caller that reads (wavfx::loadSound) on another thread:
// records the header of what was read in mysfinfo and hands over its samples.
Samples keepRead(wavfx::ReadResult read, std::string* error = nullptr,
                 std::vector<std::string>* warnings = nullptr);
// Saves samples as a mono 44100 Hz 64-bit float WAV file. Returns true on success;
// `error`, when given, receives the reason of a failure.
bool writeWav(std::string path, const Samples& samples, std::string* error = nullptr);

// An Apply with the parameters it was made with, in two halves. Calling it computes the
// result from vsamps, on any thread while nothing replaces vsamps, and returns what
// publishes the result as veffect and does what follows it, on the GUI thread. The
// computing throws std::bad_alloc, before it allocates, when the result would not fit
// in memory beside the samples it replaces.
using EffectStep = std::function<std::function<void()>()>;

EffectStep removeDcStep();
EffectStep normalizeStep(double targetDb);
EffectStep amplifyStep(double target);
EffectStep reverseStep();
// Each mixed sample above 1.0 is reported on the debug stream ("N  clipped "), in
// order, by the debug lines' own thread once the result is published.
EffectStep echoStep();
EffectStep changeSpeedStep(double rate);
// Shows the length of the result in seconds on `label`.
EffectStep randomSnipsStep(QLabel* label, const RandomInt& randomInt = get_rand_int);

// The effects, from vsamps into veffect, at once on the calling thread.
void doRemoveDC();
void doNormalize(double targetDb);
void doAmplify(double target);
void doReverse();
void doEchos();
void doChangeSpeed(double rate);
void doRandomSnips(QLabel* label, const RandomInt& randomInt = get_rand_int);
