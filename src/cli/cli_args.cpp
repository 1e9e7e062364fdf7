#include "cli/cli_args.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// A number as short as it can be written and still read back the same.
std::string shortest(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size() + 1, width), ' ');
    return text;
}

std::string rangeOf(const EffectOption& option) {
    std::string range = shortest(option.min) + ".." + shortest(option.max);
    if (option.hasDefault())
        range += ", default " + shortest(option.defaultValue());
    return range;
}

template <class T> std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// Sets one option of the chosen effect; returns an error text, empty on success.
std::string setOption(CliCommand& command, const std::string& name, const std::string& text) {
    for (const EffectOption& option : command.effect->options) {
        if (name != option.name)
            continue;
        std::optional<double> value;
        if (option.integer()) {
            if (const auto i = parseNumber<std::int64_t>(text))
                value = double(*i);
        } else {
            value = parseNumber<double>(text);
        }
        if (!value || !std::isfinite(*value) || *value < option.min || *value > option.max)
            return name + " needs " + (option.integer() ? "a whole number" : "a number") + " in " +
                   shortest(option.min) + ".." + shortest(option.max) + ", not '" + text + "'";
        option.set(command.settings, *value);
        return {};
    }
    return "unknown option '" + name + "' for " + command.effect->name;
}

CliParse fail(std::string error) { return {std::nullopt, std::move(error)}; }

CliParse parseApply(const std::vector<std::string>& args) {
    CliCommand command;
    command.kind = CliCommand::Kind::Apply;
    if (args.size() < 2)
        return fail("apply needs an effect, an input and an output file");
    command.effect = findEffect(args[1]);
    if (!command.effect)
        return fail("unknown effect '" + args[1] + "'");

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

std::string cliUsage() {
    std::string usage = R"(Usage:
  wavfx-cli info FILE            the file information lines of FILE
  wavfx-cli stats [--json] FILE  the statistics lines of FILE's samples as read
                                 (--json: one JSON object instead)
  wavfx-cli apply EFFECT [OPTIONS] IN OUT
                                 read IN, apply EFFECT, save OUT as a mono 44100 Hz
                                 64-bit float WAV file
)";
    for (const EffectHandler* effect : effectHandlers()) {
        usage += "      " + padded(effect->name, 11) + effect->about + '\n';
        for (const EffectOption& option : effect->options) {
            const std::string flag = std::string(option.name) + ' ' + option.placeholder;
            usage += "        " + padded(option.hasDefault() ? flag : '[' + flag + ']', 16) +
                     option.help + " (" + rangeOf(option) + ")\n";
        }
    }
    usage += R"(  wavfx-cli --help | --version

A FILE, IN or OUT of - is standard input or output.
Options may also be written --name=VALUE; -- ends the options.
Exit status: 0 on success, 1 when a file cannot be read or written, 2 on a usage error.
)";
    return usage;
}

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
    if (verb == "info" || verb == "stats") {
        command.kind = verb == "info" ? CliCommand::Kind::Info : CliCommand::Kind::Stats;
        std::vector<std::string> files;
        bool optionsEnded = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (optionsEnded || args[i] == "-" || args[i].empty() || args[i][0] != '-')
                files.push_back(args[i]);
            else if (args[i] == "--")
                optionsEnded = true;
            else if (args[i] == "--json" && command.kind == CliCommand::Kind::Stats)
                command.json = true;
            else
                return fail("unknown option '" + args[i] + "' for " + verb);
        }
        if (files.size() != 1)
            return fail(verb + " needs exactly one file");
        command.input = files[0];
        return {command, {}};
    }
    if (verb == "apply")
        return parseApply(args);
    return fail("unknown command '" + verb + "'");
}
