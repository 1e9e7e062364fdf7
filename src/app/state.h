#pragma once

#include "app/shared_samples.h"
#include "effects/effects.h"
#include "playback/published_samples.h"
#include "wav/samples.h"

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
// Saves samples as a mono 44100 Hz 64-bit float WAV file. Returns true on success;
// `error`, when given, receives the reason of a failure.
bool writeWav(std::string path, const Samples& samples, std::string* error = nullptr);

// Applies an effect to vsamps and publishes its result as veffect; `published`, when
// given, is then handed the result. Throws std::bad_alloc, before it allocates, when the
// result would not fit in memory beside the samples it replaces.
void applyToRead(const EffectHandler& effect, const EffectSettings& settings,
                 const std::function<void(const Samples&)>& published = {});

// The effects, from vsamps into veffect.
void doRemoveDC();
void doNormalize(double targetDb);
void doAmplify(double target);
void doReverse();
// Each mixed sample above 1.0 is reported on the debug stream ("N  clipped "), in
// order, by the debug lines' own thread once the result is published.
void doEchos();
void doChangeSpeed(double rate);
// Shows the length of the result in seconds on `label`.
void doRandomSnips(QLabel* label, const RandomInt& randomInt = get_rand_int);
