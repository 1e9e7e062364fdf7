#pragma once

#include "effects/effects.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one run of wavfx-cli is asked to do.
struct CliCommand {
    enum class Kind { Help, Version, Info, Stats, Apply };
    Kind kind = Kind::Help;
    bool json = false;  // stats only
    std::string effect; // apply only: remove-dc, normalize, amplify, reverse, echo, speed, snips
    std::string input;
    std::string output; // apply only

    // Effect parameters, defaulting to the window's starting values.
    double normalizeDb = 0.0;
    double amplifyPeak = 0.5;
    EchoParams echo;
    double speedRate = 1.0;
    SnipParams snips;
    std::optional<std::uint32_t> seed;
};

struct CliParse {
    std::optional<CliCommand> command;
    std::string error; // set when the arguments are not a valid command
};

// Parses the arguments after the program name.
CliParse parseCliArgs(const std::vector<std::string>& args);

extern const char* const kCliUsage;
