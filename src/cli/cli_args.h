#pragma once

#include "engine/apply_request.h"

#include <optional>
#include <string>
#include <vector>

// What one run of wavfx-cli is asked to do.
struct CliCommand {
    enum class Kind { Help, Version, EffectTable, FormatTable, Info, Stats, Loudness, Apply, Tag };
    Kind kind = Kind::Help;
    const EffectHandler* helpEffect = nullptr; // Help of one effect: "apply EFFECT --help"
    bool json = false;                         // JSON Lines: a report, or a line a file applied
    bool quiet = false;                        // no progress line, no warnings
    bool album = false;    // apply normalize --lufs: one gain for all inputs; tag: the album's tags
    bool dualMono = false; // loudness: one channel counts as the two of a mono programme
    std::vector<std::string> inputs; // one or more
    std::string output;              // apply IN OUT
    std::string outDir;              // apply --out-dir DIR IN...
    unsigned jobs = 0;               // apply --out-dir, tag: files at once (0: one per core)
    ApplyRequest apply; // apply only: the effect, its options, --encoding, --as-window, -n, --sync
};

struct CliParse {
    std::optional<CliCommand> command;
    std::string failure; // set when the arguments are not a valid command
};

// Parses the arguments after the program name.
CliParse parseCliArgs(const std::vector<std::string>& args);
