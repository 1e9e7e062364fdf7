#pragma once

#include "effects/effect.h"

#include <optional>
#include <string>
#include <vector>

// What one run of wavfx-cli is asked to do.
struct CliCommand {
    enum class Kind { Help, Version, EffectTable, FormatTable, Info, Stats, Apply };
    Kind kind = Kind::Help;
    bool json = false;                     // JSON Lines: a report, or a line a file applied
    bool quiet = false;                    // no progress line, no warnings
    const EffectHandler* effect = nullptr; // apply only
    EffectSettings settings;               // apply only: the window's starting values
    std::vector<std::string> inputs;       // one or more
    std::string output;                    // apply IN OUT
    std::string outDir;                    // apply --out-dir DIR IN...
    unsigned jobs = 0;                     // apply --out-dir: files at once (0: one per core)
    std::optional<int> encoding;           // apply --encoding: libsndfile's subtype
    bool asWindow = false;                 // apply --as-window: the window's result and format
    bool noClobber = false;                // apply -n: an existing OUT is kept, not replaced
    bool sync = false;                     // apply --sync: a replacement is flushed first
};

struct CliParse {
    std::optional<CliCommand> command;
    std::string error; // set when the arguments are not a valid command
};

// Parses the arguments after the program name.
CliParse parseCliArgs(const std::vector<std::string>& args);
