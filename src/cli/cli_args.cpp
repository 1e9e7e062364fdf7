#include "cli/cli_args.h"

#include "effects/effect_list.h"

#include "base/number_text.h"
#include "formats/named_formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The whole text must be the number: "12x" stops before the end and is refused, as are a leading
// space or plus sign and a value too large for T. For an unsigned T a minus sign is refused too.
template <class T> std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// A step of a chain as the parser fills it: its effect, its settings, the options given.
struct ParsedStep {
    const EffectHandler*& effect;
    EffectSettings& settings;
    std::vector<std::string> given;
};

// Sets one option of a step's effect; returns an error text, empty on success. `which`
// names the step in a chain ("step 2").
std::string setOption(ParsedStep& step, const std::string& name, const std::string& text,
                      const std::string& which) {
    const EffectHandler& effect = *step.effect;
    for (const EffectOption& option : effect.options) {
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
                   shortestNumber(option.min) + ".." + shortestNumber(option.max) + ", not '" +
                   text + "'";
        option.set(step.settings, *value);
        step.given.push_back(name);
        return {};
    }
    return "unknown option '" + name + "' for " + effect.name + which;
}

CliParse fail(std::string error) { return {std::nullopt, std::move(error)}; }

// An option of the command itself (not of an effect); returns an error text, empty on
// success, and sets `taken` when it was one.
std::string setCommandOption(CliCommand& command, const EffectHandler* current,
                             const std::string& name, const std::string& value, bool& taken) {
    taken = true;
    // The dither's seed, but for an effect with a seed of its own (snips), which seeds both.
    const std::vector<EffectOption> none;
    const auto& options = current ? current->options : none;
    if (current && name == "--seed" &&
        std::none_of(options.begin(), options.end(),
                     [](const EffectOption& o) { return std::string(o.name) == "--seed"; })) {
        const auto seed = parseNumber<std::uint32_t>(value);
        if (!seed)
            return "--seed needs a whole number in 0..4294967295, not '" + value + "'";
        command.apply.ditherSeed = *seed;
        return {};
    }
    if (name == "--out-dir") {
        if (value.empty())
            return "--out-dir needs a folder";
        command.outDir = value;
        return {};
    }
    if (name == "--encoding") {
        command.apply.encoding = wavfx::encodingNamed(value);
        if (!command.apply.encoding)
            return "--encoding needs one of " + wavfx::encodingWords(", ") + ", not '" + value +
                   "'";
        return {};
    }
    if (name == "-j" || name == "--jobs") {
        const auto jobs = parseNumber<unsigned>(value);
        if (!jobs || *jobs < 1 || *jobs > 1024)
            return name + " needs a whole number in 1..1024, not '" + value + "'";
        command.jobs = *jobs;
        return {};
    }
    taken = false;
    return {};
}

// The arguments after the command's own words: flags, options with values (--name VALUE
// or --name=VALUE) and files; "-" is a file (standard input or output), "--" ends the
// options.
CliParse parseArguments(CliCommand command, const std::vector<std::string>& args, std::size_t from,
                        const std::string& verb) {
    bool optionsEnded = false;
    // The steps of a chain: the first, then one for each effect named before the files.
    command.apply.then.reserve(args.size());
    std::vector<ParsedStep> steps{{command.apply.effect, command.apply.settings, {}}};
    const auto which = [&] {
        return steps.size() > 1 ? " (step " + std::to_string(steps.size()) + ")" : std::string();
    };
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (command.kind == CliCommand::Kind::Apply && command.inputs.empty() && !optionsEnded)
                if (const EffectHandler* next = findEffect(arg)) {
                    command.apply.then.push_back({next, {}});
                    steps.push_back(
                        {command.apply.then.back().effect, command.apply.then.back().settings, {}});
                    continue;
                }
            command.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            command.quiet = true;
            continue;
        }
        if (arg == "--as-window" && command.kind == CliCommand::Kind::Apply) {
            command.apply.asWindow = true;
            continue;
        }
        if (arg == "--json") {
            command.json = true;
            continue;
        }
        if ((arg == "--no-clobber" || arg == "-n") &&
            (command.kind == CliCommand::Kind::Apply || command.kind == CliCommand::Kind::Tag)) {
            command.apply.noClobber = true;
            continue;
        }
        if (arg == "--dual-mono" && command.kind == CliCommand::Kind::Loudness) {
            command.dualMono = true;
            continue;
        }
        if (arg == "--dither" && command.kind == CliCommand::Kind::Apply) {
            command.apply.dither = true;
            continue;
        }
        const bool tag = command.kind == CliCommand::Kind::Tag;
        if (arg == "--album" && (command.kind == CliCommand::Kind::Apply || tag)) {
            command.album = true;
            continue;
        }
        if (arg == "--sync" && command.kind == CliCommand::Kind::Apply) {
            command.apply.sync = true;
            continue;
        }
        // Of the other commands, tag and loudness take the files measured at once.
        const bool jobs = arg == "-j" || arg == "--jobs" || arg.rfind("--jobs=", 0) == 0 ||
                          (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-');
        if (command.kind != CliCommand::Kind::Apply &&
            !((tag || command.kind == CliCommand::Kind::Loudness) && jobs))
            return fail("unknown option '" + arg + "' for " + verb);
        std::string name = arg, value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2 && arg[2] != '-') {
            name = "-j";
            value = arg.substr(2);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail("option '" + arg + "' needs a value");
        }
        bool taken = false;
        std::string error = setCommandOption(command, steps.back().effect, name, value, taken);
        if (!taken)
            error = steps.back().effect ? setOption(steps.back(), name, value, which())
                                        : "unknown option '" + arg + "' for " + verb;
        if (!error.empty())
            return fail(error);
    }
    if (command.inputs.empty())
        return fail(verb + " needs a file");
    if (command.kind == CliCommand::Kind::Apply && command.outDir.empty()) {
        if (command.inputs.size() != 2)
            return fail("apply needs one input and one output file, or --out-dir and inputs");
        command.output = command.inputs.back();
        command.inputs.pop_back();
    }
    if (command.json && command.output == "-")
        return fail("--json and an OUT of - would both write to standard output");
    if (command.kind == CliCommand::Kind::Loudness)
        return {command, {}};
    if (command.kind == CliCommand::Kind::Tag) {
        if (std::count(command.inputs.begin(), command.inputs.end(), "-") > 0)
            return fail("tag writes each file in place: standard input cannot be tagged");
        return {command, {}};
    }
    if (command.jobs != 0 && command.outDir.empty())
        return fail("-j goes with --out-dir");
    for (std::size_t k = 0; command.kind == CliCommand::Kind::Apply && k < steps.size(); ++k) {
        const ParsedStep& step = steps[k];
        const std::string name = std::string(step.effect->name) +
                                 (steps.size() > 1 ? " (step " + std::to_string(k + 1) + ")" : "");
        if (step.settings.truePeakCeiling && !step.settings.normalizeLufs)
            return fail("--true-peak goes with --lufs: it is the ceiling of a loudness's gain");
        if (std::count(step.given.begin(), step.given.end(), "--db") > 0 &&
            step.settings.normalizeLufs)
            return fail("--db and --lufs are two targets: give one");
        for (const EffectOption& option : step.effect->options)
            if (option.required &&
                std::count(step.given.begin(), step.given.end(), option.name) == 0)
                return fail(name + " needs " + option.name + ' ' + option.placeholder);
        if (command.apply.asWindow && step.effect->rateOf)
            return fail("--as-window keeps the window's 44100 Hz: " + name + " changes the rate");
    }
    if (command.apply.ditherSeed && !command.apply.dither)
        return fail("--seed goes with --dither for " + std::string(command.apply.effect->name));
    if (command.apply.dither && !command.apply.ditherSeed && command.apply.settings.snipSeed)
        command.apply.ditherSeed = *command.apply.settings.snipSeed;
    if (command.album) {
        const std::size_t loudnessSteps =
            std::size_t(std::count_if(steps.begin(), steps.end(), [](const ParsedStep& step) {
                return step.settings.normalizeLufs.has_value();
            }));
        if (loudnessSteps == 0)
            return fail(
                "--album goes with normalize --lufs: it gives every input the album's gain");
        if (loudnessSteps > 1)
            return fail("--album goes with one normalize --lufs of a chain, not " +
                        std::to_string(loudnessSteps));
    }
    if (command.album && std::count(command.inputs.begin(), command.inputs.end(), "-") > 0)
        return fail("--album reads each input twice: standard input cannot be one of them");
    if (command.apply.asWindow && command.apply.encoding)
        return fail("--as-window writes the window's 64-bit floats: it takes no --encoding");
    return {command, {}};
}

} // namespace

CliParse parseCliArgs(const std::vector<std::string>& all) {
    // --quiet may come before the command too.
    std::vector<std::string> args = all;
    bool quiet = false;
    while (!args.empty() && (args[0] == "-q" || args[0] == "--quiet")) {
        quiet = true;
        args.erase(args.begin());
    }
    if (args.empty())
        return fail("no command given");
    // And right after it, before the effect of apply.
    while (args.size() > 1 && (args[1] == "-q" || args[1] == "--quiet")) {
        quiet = true;
        args.erase(args.begin() + 1);
    }
    CliCommand command;
    command.quiet = quiet;
    const std::string& verb = args[0];
    // --help after a command asks for the usage, as it does alone, and after an effect of
    // apply for that effect's own (but for a file of that name after "--").
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    if (const auto help =
            std::find_if(args.begin() + 1, optionsEnd,
                         [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
        (verb == "info" || verb == "stats" || verb == "loudness" || verb == "tag" ||
         verb == "apply") &&
        help != optionsEnd) {
        command.kind = CliCommand::Kind::Help;
        if (verb == "apply" && args.size() > 1 && findEffect(args[1]))
            for (auto arg = args.begin() + 1; arg != help; ++arg)
                if (const EffectHandler* effect = findEffect(*arg))
                    command.helpEffect = effect;
        return {command, {}};
    }
    if (verb == "--help" || verb == "-h") {
        command.kind = CliCommand::Kind::Help;
        return args.size() == 1 ? CliParse{command, {}} : fail("--help takes no arguments");
    }
    if (verb == "--list-effects") {
        command.kind = CliCommand::Kind::EffectTable;
        return args.size() == 1 ? CliParse{command, {}} : fail("--list-effects takes no arguments");
    }
    if (verb == "--list-formats") {
        command.kind = CliCommand::Kind::FormatTable;
        return args.size() == 1 ? CliParse{command, {}} : fail("--list-formats takes no arguments");
    }
    if (verb == "--version") {
        command.kind = CliCommand::Kind::Version;
        return args.size() == 1 ? CliParse{command, {}} : fail("--version takes no arguments");
    }
    if (verb == "info" || verb == "stats" || verb == "loudness" || verb == "tag") {
        command.kind = verb == "info"       ? CliCommand::Kind::Info
                       : verb == "stats"    ? CliCommand::Kind::Stats
                       : verb == "loudness" ? CliCommand::Kind::Loudness
                                            : CliCommand::Kind::Tag;
        return parseArguments(command, args, 1, verb);
    }
    if (verb == "apply") {
        command.kind = CliCommand::Kind::Apply;
        // The apply's own options may come before its effect, as -q may: they are read as
        // if they followed it.
        std::vector<std::string> leading;
        std::size_t at = 1;
        while (at < args.size() && args[at].size() > 1 && args[at][0] == '-' && args[at] != "--") {
            const std::string& arg = args[at];
            const bool valued = arg == "--encoding" || arg == "--seed" || arg == "--out-dir" ||
                                arg == "-j" || arg == "--jobs";
            const std::size_t taken = valued && at + 1 < args.size() ? 2 : 1;
            leading.insert(leading.end(), args.begin() + std::ptrdiff_t(at),
                           args.begin() + std::ptrdiff_t(at + taken));
            at += taken;
        }
        if (at >= args.size())
            return fail("apply needs an effect, an input and an output file");
        command.apply.effect = findEffect(args[at]);
        if (!command.apply.effect)
            return fail("unknown effect '" + args[at] + "'");
        std::vector<std::string> ordered{args[0], args[at]};
        ordered.insert(ordered.end(), leading.begin(), leading.end());
        ordered.insert(ordered.end(), args.begin() + std::ptrdiff_t(at + 1), args.end());
        return parseArguments(command, ordered, 2, verb);
    }
    return fail("unknown command '" + verb + "'");
}
