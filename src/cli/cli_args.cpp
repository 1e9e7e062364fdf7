#include "cli/cli_args.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

const char* const kCliUsage =
    R"(Usage:
  wavfx-cli info FILE            the file information lines of FILE
  wavfx-cli stats [--json] FILE  the statistics lines of FILE's samples as read
                                 (--json: one JSON object instead)
  wavfx-cli apply EFFECT [OPTIONS] IN OUT
                                 read IN, apply EFFECT, save OUT as a mono 44100 Hz
                                 64-bit float WAV file
      remove-dc
      normalize --db D          target peak in dB (-48..0, default 0)
      amplify   --peak P        target largest sample (0..1, default 0.5)
      reverse
      echo      --count N (1..4, default 4) --delay MS (0..1000, default 300)
                --damp F (0..1, default 0.5)
      speed     --rate R        speed factor (0..3, default 1)
      snips     --length L (50..650, default 441) --reps R (1..50, default 15)
                [--seed S]      S (0..4294967295) makes the snips reproducible
  wavfx-cli --help | --version

Options may also be written --name=VALUE; -- ends the options.
Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage error.
)";

namespace {

// An effect option: its name, its range and where its value goes.
struct Option {
    const char* effect;
    const char* name;
    double min;
    double max;
    std::variant<double CliCommand::*, int EchoParams::*, double EchoParams::*, int SnipParams::*>
        target;
    bool integer;
};

const Option kOptions[] = {
    {"normalize", "--db", -48, 0, &CliCommand::normalizeDb, false},
    {"amplify", "--peak", 0, 1, &CliCommand::amplifyPeak, false},
    {"echo", "--count", 1, 4, &EchoParams::count, true},
    {"echo", "--delay", 0, 1000, &EchoParams::delayMs, false},
    {"echo", "--damp", 0, 1, &EchoParams::damp, false},
    {"speed", "--rate", 0, 3, &CliCommand::speedRate, false},
    {"snips", "--length", 50, 650, &SnipParams::length, true},
    {"snips", "--reps", 1, 50, &SnipParams::reps, true},
};

const char* const kEffects[] = {"remove-dc", "normalize", "amplify", "reverse",
                                "echo",      "speed",     "snips"};

template <class T> std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

struct Visitor {
    CliCommand& command;
    double value;
    void operator()(double CliCommand::*m) const { command.*m = value; }
    void operator()(int EchoParams::*m) const { command.echo.*m = int(value); }
    void operator()(double EchoParams::*m) const { command.echo.*m = value; }
    void operator()(int SnipParams::*m) const { command.snips.*m = int(value); }
};

// Sets one option of the chosen effect; returns an error text, empty on success.
std::string setOption(CliCommand& command, const std::string& name, const std::string& text) {
    if (command.effect == "snips" && name == "--seed") {
        const auto seed = parseNumber<std::uint32_t>(text);
        if (!seed)
            return "--seed needs a whole number from 0 to 4294967295, not '" + text + "'";
        command.seed = *seed;
        return {};
    }
    for (const Option& option : kOptions) {
        if (command.effect != option.effect || name != option.name)
            continue;
        std::optional<double> value;
        if (option.integer) {
            if (const auto i = parseNumber<int>(text))
                value = *i;
        } else {
            value = parseNumber<double>(text);
        }
        if (!value || !std::isfinite(*value) || *value < option.min || *value > option.max) {
            std::string range =
                std::to_string(int(option.min)) + ".." + std::to_string(int(option.max));
            return name + " needs " + (option.integer ? "a whole number" : "a number") + " in " +
                   range + ", not '" + text + "'";
        }
        std::visit(Visitor{command, *value}, option.target);
        return {};
    }
    return "unknown option '" + name + "' for " + command.effect;
}

bool isEffect(const std::string& name) {
    for (const char* effect : kEffects)
        if (name == effect)
            return true;
    return false;
}

CliParse fail(std::string error) { return {std::nullopt, std::move(error)}; }

CliParse parseApply(const std::vector<std::string>& args) {
    CliCommand command;
    command.kind = CliCommand::Kind::Apply;
    if (args.size() < 2)
        return fail("apply needs an effect, an input and an output file");
    command.effect = args[1];
    if (!isEffect(command.effect))
        return fail("unknown effect '" + command.effect + "'");

    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail("option '" + arg + "' needs a value");
        }
        if (std::string error = setOption(command, name, value); !error.empty())
            return fail(error);
    }
    if (files.size() != 2)
        return fail("apply needs exactly one input and one output file");
    command.input = files[0];
    command.output = files[1];
    return {command, {}};
}

} // namespace

CliParse parseCliArgs(const std::vector<std::string>& args) {
    if (args.empty())
        return fail("no command given");
    CliCommand command;
    const std::string& verb = args[0];
    if (verb == "--help" || verb == "-h") {
        command.kind = CliCommand::Kind::Help;
        return args.size() == 1 ? CliParse{command, {}} : fail("--help takes no arguments");
    }
    if (verb == "--version") {
        command.kind = CliCommand::Kind::Version;
        return args.size() == 1 ? CliParse{command, {}} : fail("--version takes no arguments");
    }
    if (verb == "info") {
        command.kind = CliCommand::Kind::Info;
        if (args.size() != 2)
            return fail("info needs exactly one file");
        command.input = args[1];
        return {command, {}};
    }
    if (verb == "stats") {
        command.kind = CliCommand::Kind::Stats;
        std::vector<std::string> files;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--json")
                command.json = true;
            else if (args[i].size() > 1 && args[i][0] == '-')
                return fail("unknown option '" + args[i] + "' for stats");
            else
                files.push_back(args[i]);
        }
        if (files.size() != 1)
            return fail("stats needs exactly one file");
        command.input = files[0];
        return {command, {}};
    }
    if (verb == "apply")
        return parseApply(args);
    return fail("unknown command '" + verb + "'");
}
