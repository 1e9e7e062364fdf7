#pragma once

#include "effects/effect.h"

#include <optional>
#include <string>
#include <vector>

// What one run of wavfx-cli is asked to do.
struct CliCommand {
    enum class Kind { Help, Version, Info, Stats, Apply };
    Kind kind = Kind::Help;
    bool json = false;                     // stats only
    const EffectHandler* effect = nullptr; // apply only
    EffectSettings settings;               // apply only: the window's starting values
    std::string input;
    std::string output; // apply only
};

struct CliParse {
    std::optional<CliCommand> command;
    std::string error; // set when the arguments are not a valid command
};

// Parses the arguments after the program name.
CliParse parseCliArgs(const std::vector<std::string>& args);

// The text of --help, with every effect and option of the effect table.
std::string cliUsage();
