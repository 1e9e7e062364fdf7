#include "cli/cli_args.h"
#include "effects/effect_list.h"

#include <gtest/gtest.h>

namespace {

CliParse parse(std::vector<std::string> args) { return parseCliArgs(args); }

TEST(CliArgs, ReadsEveryEffectOptionInBothSpellings) {
    auto p = parse(
        {"apply", "echo", "--count", "2", "--delay=120.5", "in.wav", "--damp", "0.25", "out.wav"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_EQ(p.command->apply.effect, &echoEffect);
    EXPECT_EQ(p.command->apply.settings.echo.count, 2);
    EXPECT_EQ(p.command->apply.settings.echo.delayMs, 120.5);
    EXPECT_EQ(p.command->apply.settings.echo.damp, 0.25);
    EXPECT_EQ(p.command->inputs, std::vector<std::string>{"in.wav"});
    EXPECT_EQ(p.command->output, "out.wav");

    p = parse(
        {"apply", "snips", "--length", "50", "--reps", "2", "--seed", "4294967295", "a", "b"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_EQ(p.command->apply.settings.snips.length, 50);
    EXPECT_EQ(p.command->apply.settings.snips.reps, 2);
    EXPECT_EQ(p.command->apply.settings.snipSeed, 4294967295u);

    p = parse({"apply", "normalize", "--db", "-48", "--", "-in.wav", "-out.wav"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_EQ(p.command->apply.settings.normalizeDb, -48.0);
    EXPECT_EQ(p.command->inputs, std::vector<std::string>{"-in.wav"});
}

TEST(CliArgs, ReadsTheBatchForms) {
    auto p = parse({"apply", "normalize", "--db", "-1", "--out-dir", "out", "-j4", "a.wav", "b.wav",
                    "-q", "c.wav"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_EQ(p.command->outDir, "out");
    EXPECT_EQ(p.command->jobs, 4u);
    EXPECT_TRUE(p.command->quiet);
    EXPECT_EQ(p.command->inputs, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_TRUE(p.command->output.empty());

    p = parse({"stats", "--json", "a.wav", "-", "--", "--b.wav"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_TRUE(p.command->json);
    EXPECT_EQ(p.command->inputs, (std::vector<std::string>{"a.wav", "-", "--b.wav"}));

    p = parse({"info", "--json", "a.wav"});
    ASSERT_TRUE(p.command) << p.failure;
    EXPECT_TRUE(p.command->json);
}

struct UsageCase {
    std::vector<std::string> args;
    std::string error; // the reason given, as it starts
};

// Adds nothing to the base class; it gives the table below a suite name and its parameter type.
class CliUsageError : public testing::TestWithParam<UsageCase> {};

// Each case is refused for its own reason, not for whatever else its arguments lack.
TEST_P(CliUsageError, IsRejectedWithItsReason) {
    const auto p = parse(GetParam().args);
    EXPECT_FALSE(p.command);
    EXPECT_EQ(p.failure.substr(0, GetParam().error.size()), GetParam().error) << p.failure;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    testing::Values(
        UsageCase{{}, "no command given"},
        UsageCase{{"frobnicate", "a"}, "unknown command 'frobnicate'"},
        UsageCase{{"info"}, "info needs a file"},
        UsageCase{{"apply", "reverse", "-j", "2", "a", "b"}, "-j goes with --out-dir"},
        UsageCase{{"apply", "reverse", "--out-dir", "d", "-j", "0", "a"},
                  "-j needs a whole number in 1..1024, not '0'"},
        UsageCase{{"stats", "--csv", "a"}, "unknown option '--csv' for stats"},
        UsageCase{{"info", "-n", "a"}, "unknown option '-n' for info"},
        UsageCase{{"loudness", "-jobs=-1 e", "a"}, "unknown option '-jobs=-1 e' for loudness"},
        UsageCase{{"tag", "--seed", "3", "a"}, "unknown option '--seed' for tag"},
        UsageCase{{"loudness", "-j", "0", "a"}, "-j needs a whole number in 1..1024, not '0'"},
        UsageCase{{"tag", "-"}, "tag writes each file in place"},
        UsageCase{{"apply", "reverse", "--json", "a", "-"},
                  "--json and an OUT of - would both write to standard output"},
        UsageCase{{"apply", "chorus", "a", "b"}, "unknown effect 'chorus'"},
        UsageCase{{"apply", "reverse", "a"}, "apply needs one input and one output file"},
        UsageCase{{"apply", "reverse", "a", "b", "c"}, "apply needs one input and one output file"},
        UsageCase{{"apply", "reverse", "--db", "1", "a", "b"}, "unknown option '--db' for reverse"},
        UsageCase{{"apply", "normalize", "--db", "1", "a", "b"},
                  "--db needs a number in -48..0, not '1'"},
        UsageCase{{"apply", "normalize", "--db", "loud", "a", "b"},
                  "--db needs a number in -48..0, not 'loud'"},
        UsageCase{{"apply", "amplify", "--peak", "nan", "a", "b"},
                  "--peak needs a number in 0..1, not 'nan'"},
        UsageCase{{"apply", "echo", "--count", "2.5", "a", "b"},
                  "--count needs a whole number in 1..4, not '2.5'"},
        UsageCase{{"apply", "echo", "--count", "5", "a", "b"},
                  "--count needs a whole number in 1..4, not '5'"},
        UsageCase{{"apply", "echo", "--delay", "1001", "a", "b"},
                  "--delay needs a number in 0..1000, not '1001'"},
        UsageCase{{"apply", "speed", "--rate", "inf", "a", "b"},
                  "--rate needs a number in 0..3, not 'inf'"},
        UsageCase{{"apply", "snips", "--reps", "0", "a", "b"},
                  "--reps needs a whole number in 1..50, not '0'"},
        UsageCase{{"apply", "snips", "--seed", "-1", "a", "b"},
                  "--seed needs a whole number in 0..4294967295, not '-1'"},
        UsageCase{{"apply", "speed", "a", "b", "--rate"}, "option '--rate' needs a value"},
        UsageCase{{"apply", "reverse", "--encoding", "pcm8", "a", "b"},
                  "--encoding needs one of pcm16, pcm24, pcm32, float, double, not 'pcm8'"},
        UsageCase{{"apply", "reverse", "--as-window", "--encoding", "pcm16", "a", "b"},
                  "--as-window writes the window's 64-bit floats"},
        UsageCase{{"--list-formats", "x"}, "--list-formats takes no arguments"},
        UsageCase{{"--help", "extra"}, "--help takes no arguments"}));

} // namespace

namespace {

// --help after any command asks for the usage, as it does alone, and after an effect for
// the usage of that step (the last effect before it); --quiet may come before the command.
TEST(CliArgs, HelpAfterACommandAndQuietBeforeIt) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--help"},
          {"stats", "-h"},
          {"apply", "--help"},
          {"apply", "echo", "--help"},
          {"apply", "speed", "--rate", "2", "--help", "a", "b"}}) {
        const CliParse p = parseCliArgs(args);
        ASSERT_TRUE(p.command) << args[0] << ": " << p.failure;
        EXPECT_EQ(p.command->kind, CliCommand::Kind::Help) << args[0];
    }
    for (const auto& [args, effect] : std::vector<std::pair<std::vector<std::string>, const char*>>{
             {{"apply", "--help"}, nullptr},
             {{"stats", "echo", "--help"}, nullptr},
             {{"apply", "echo", "--help"}, "echo"},
             {{"apply", "normalize", "--db", "-3", "reverse", "-h", "speed"}, "reverse"},
             {{"apply", "echo", "--", "reverse", "--help"}, nullptr}}) {
        const CliParse p = parseCliArgs(args);
        ASSERT_TRUE(p.command) << p.failure;
        if (!effect) {
            EXPECT_EQ(p.command->helpEffect, nullptr) << args.back();
            continue;
        }
        ASSERT_NE(p.command->helpEffect, nullptr) << effect;
        EXPECT_STREQ(p.command->helpEffect->name, effect);
    }
    const CliParse file = parseCliArgs({"stats", "--", "--help"});
    ASSERT_TRUE(file.command) << file.failure;
    EXPECT_EQ(file.command->inputs, std::vector<std::string>{"--help"});
    for (const char* quiet : {"-q", "--quiet"}) {
        const CliParse p = parseCliArgs({quiet, "stats", "a.wav"});
        ASSERT_TRUE(p.command) << p.failure;
        EXPECT_EQ(p.command->kind, CliCommand::Kind::Stats);
        EXPECT_TRUE(p.command->quiet);
        // After the command, before the effect of apply too.
        const CliParse a = parseCliArgs({"apply", quiet, "echo", "a.wav", "b.wav"});
        ASSERT_TRUE(a.command) << a.failure;
        EXPECT_TRUE(a.command->quiet);
        EXPECT_STREQ(a.command->apply.effect->name, "echo");
        EXPECT_EQ(p.command->inputs, std::vector<std::string>{"a.wav"});
    }
}

} // namespace
