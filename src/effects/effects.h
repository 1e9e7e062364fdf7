#pragma once

#include "base/samples.h"
#include "effects/effect_list.h"

// The window's seven effects as pure functions from the samples as read (and their parameters)
// to the processed samples, each running its handler over the sound in memory. They
// never change their input, never clamp a result, and give the same bits as wavfx-cli.
// The window and wavfx-cli run the handlers themselves (applyEffect, the streamed
// apply); these are for a caller that wants one effect of samples in memory, the tests
// first among them.

Samples removeDc(const Samples& in);
Samples normalize(const Samples& in, double targetDb);
Samples amplify(const Samples& in, double target);
Samples reverse(const Samples& in);
Samples echo(const Samples& in, const EchoParams& params);
Samples changeSpeed(const Samples& in, double rate);
Samples randomSnips(const Samples& in, const SnipParams& params, const RandomInt& randomInt);
