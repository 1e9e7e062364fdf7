#pragma once

#include "effects/effect.h"
#include "metadata/metadata.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One step of a chain: an effect and its settings.
struct ApplyStep {
    const EffectHandler* effect = nullptr;
    EffectSettings settings;
};

// What a caller asks of one result: the effect and its settings, the encoding, the
// window's arithmetic or not, what becomes of a file already there. The command line
// makes one from its arguments; any other caller fills it the same way.
struct ApplyRequest {
    const EffectHandler* effect = nullptr;
    EffectSettings settings;     // the window's starting values, changed by options
    std::optional<int> encoding; // libsndfile's subtype; none: the input's, or the name's
    bool asWindow = false;       // the window's result: mixed to one channel, its format
    bool noClobber = false;      // an existing OUT is kept and the write fails
    bool sync = false;           // a replacement is flushed to disk before it lands
    // TPDF dither before an integer result is rounded, from this seed (fresh where none).
    bool dither = false;
    std::optional<std::uint64_t> ditherSeed;
    // The steps after the first, each applied to the one before's result, in doubles.
    std::vector<ApplyStep> then;
};

// What a caller is told while a result is made, each when given.
struct ApplyWatch {
    // The part of the result written, after each block.
    std::function<void(double)> progress;
    // The name the result is written under until it is complete, before that file is
    // made (again, should a file have the name drawn).
    std::function<void(const std::string&)> partialFile;
};
