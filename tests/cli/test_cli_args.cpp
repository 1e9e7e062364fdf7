#include "cli/cli_args.h"

#include <gtest/gtest.h>

namespace {

CliParse parse(std::vector<std::string> args) { return parseCliArgs(args); }

TEST(CliArgs, ReadsEveryEffectOptionInBothSpellings) {
    auto p = parse(
        {"apply", "echo", "--count", "2", "--delay=120.5", "in.wav", "--damp", "0.25", "out.wav"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->effect, &echoEffect);
    EXPECT_EQ(p.command->settings.echo.count, 2);
    EXPECT_EQ(p.command->settings.echo.delayMs, 120.5);
    EXPECT_EQ(p.command->settings.echo.damp, 0.25);
    EXPECT_EQ(p.command->inputs, std::vector<std::string>{"in.wav"});
    EXPECT_EQ(p.command->output, "out.wav");

    p = parse(
        {"apply", "snips", "--length", "50", "--reps", "2", "--seed", "4294967295", "a", "b"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->settings.snips.length, 50);
    EXPECT_EQ(p.command->settings.snips.reps, 2);
    EXPECT_EQ(p.command->settings.snipSeed, 4294967295u);

    p = parse({"apply", "normalize", "--db", "-48", "--", "-in.wav", "-out.wav"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->settings.normalizeDb, -48.0);
    EXPECT_EQ(p.command->inputs, std::vector<std::string>{"-in.wav"});
}

TEST(CliArgs, ReadsTheBatchForms) {
    auto p = parse({"apply", "normalize", "--db", "-1", "--out-dir", "out", "-j4", "a.wav", "b.wav",
                    "-q", "c.wav"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->outDir, "out");
    EXPECT_EQ(p.command->jobs, 4u);
    EXPECT_TRUE(p.command->quiet);
    EXPECT_EQ(p.command->inputs, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_TRUE(p.command->output.empty());

    p = parse({"stats", "--json", "a.wav", "-", "--", "--b.wav"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_TRUE(p.command->json);
    EXPECT_EQ(p.command->inputs, (std::vector<std::string>{"a.wav", "-", "--b.wav"}));

    p = parse({"info", "--json", "a.wav"});
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_TRUE(p.command->json);
}

class CliUsageError : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(CliUsageError, IsRejectedWithAReason) {
    const auto p = parse(GetParam());
    EXPECT_FALSE(p.command);
    EXPECT_FALSE(p.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"frobnicate", "a"},
                    std::vector<std::string>{"info"},
                    std::vector<std::string>{"apply", "reverse", "-j", "2", "a", "b"},
                    std::vector<std::string>{"apply", "reverse", "--out-dir", "d", "-j", "0", "a"},
                    std::vector<std::string>{"stats", "--csv", "a"},
                    std::vector<std::string>{"info", "-n", "a"},
                    std::vector<std::string>{"apply", "reverse", "--json", "a", "-"},
                    std::vector<std::string>{"apply", "chorus", "a", "b"},
                    std::vector<std::string>{"apply", "reverse", "a"},
                    std::vector<std::string>{"apply", "reverse", "a", "b", "c"},
                    std::vector<std::string>{"apply", "reverse", "--db", "1", "a", "b"},
                    std::vector<std::string>{"apply", "normalize", "--db", "1", "a", "b"},
                    std::vector<std::string>{"apply", "normalize", "--db", "loud", "a", "b"},
                    std::vector<std::string>{"apply", "amplify", "--peak", "nan", "a", "b"},
                    std::vector<std::string>{"apply", "echo", "--count", "2.5", "a", "b"},
                    std::vector<std::string>{"apply", "echo", "--count", "5", "a", "b"},
                    std::vector<std::string>{"apply", "echo", "--delay", "1001", "a", "b"},
                    std::vector<std::string>{"apply", "speed", "--rate", "inf", "a", "b"},
                    std::vector<std::string>{"apply", "snips", "--reps", "0", "a", "b"},
                    std::vector<std::string>{"apply", "snips", "--seed", "-1", "a", "b"},
                    std::vector<std::string>{"apply", "speed", "a", "b", "--rate"},
                    std::vector<std::string>{"--help", "extra"}));

} // namespace

namespace {

// --help after any command, or after an effect, asks for the usage, as it does alone;
// --quiet may come before the command.
TEST(CliArgs, HelpAfterACommandAndQuietBeforeIt) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--help"},
          {"stats", "-h"},
          {"apply", "--help"},
          {"apply", "echo", "--help"},
          {"apply", "speed", "--rate", "2", "--help", "a", "b"}}) {
        const CliParse p = parseCliArgs(args);
        ASSERT_TRUE(p.command) << args[0] << ": " << p.error;
        EXPECT_EQ(p.command->kind, CliCommand::Kind::Help) << args[0];
    }
    const CliParse file = parseCliArgs({"stats", "--", "--help"});
    ASSERT_TRUE(file.command) << file.error;
    EXPECT_EQ(file.command->inputs, std::vector<std::string>{"--help"});
    for (const char* quiet : {"-q", "--quiet"}) {
        const CliParse p = parseCliArgs({quiet, "stats", "a.wav"});
        ASSERT_TRUE(p.command) << p.error;
        EXPECT_EQ(p.command->kind, CliCommand::Kind::Stats);
        EXPECT_TRUE(p.command->quiet);
        EXPECT_EQ(p.command->inputs, std::vector<std::string>{"a.wav"});
    }
}

} // namespace
