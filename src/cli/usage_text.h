#pragma once

#include <string>

struct EffectHandler;

// The texts that describe wavfx-cli's commands, written from the effects' and the
// formats' tables so that they cannot fall out of step with them.

// The text of --help, with every effect and option.
std::string cliUsage();

// The text of "apply EFFECT --help": what the effect does and its options.
std::string effectUsage(const EffectHandler& effect);

// The effects and their options for other tools (the bash completion, the manual page),
// one line each, fields separated by tabs: an effect's line is its name and what it
// does; each of its options follows on a line of its own that starts with a tab, then
// the flag, its placeholder, what it sets, and its range with its default.
std::string effectTable();

// The containers a result is written in and the encodings it may be asked for, one line
// each, fields separated by tabs: "container", libsndfile's name for it, its extensions
// separated by spaces and, where they ask for one, an encoding; "encoding", the word
// --encoding takes and libsndfile's name for it.
std::string formatTable();
