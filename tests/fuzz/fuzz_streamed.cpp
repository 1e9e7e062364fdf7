// Differential: bytes become a file; wavfx-cli runs each streamed command on it with
// --as-window, and a chain of two, and its output must be the window's result on the
// samples as read, bit for bit (or both must refuse the file). This is what finds a block read from
// the wrong place, or filled in. The file's own loudness is measured too: it may be
// refused, never crash.
#include "cli/cli_args.h"
#include "cli/cli_run.h"
#include "effects/effects.h"
#include "sound_file/loading.h"

#include "scratch_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

const std::string& scratch(const char* what) {
    static const std::string paths[2] = {scratchPath("streamed-in"),
                                         scratchPath("streamed-out.wav")};
    return paths[what[0] == 'o'];
}

bool sameBits(const Samples& a, const Samples& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Runs the steps, chained, as one streamed command with --as-window: its result must be
// the window's effects one after the other on the samples as read.
void expectTheWindows(const std::vector<const std::vector<std::string>*>& steps,
                      const Samples& asRead, const std::string& in, const std::string& out) {
    std::vector<std::string> args = {"apply"};
    std::string named;
    for (const std::vector<std::string>* step : steps) {
        args.insert(args.end(), step->begin(), step->end());
        named += (named.empty() ? "" : " ") + step->front();
    }
    args.insert(args.end(), {"--as-window", in, out});
    const CliParse parse = parseCliArgs(args);
    if (!parse.command)
        std::abort();
    std::ostringstream report, errors;
    if (runCli(*parse.command, report, errors) != ExitStatus::Success)
        std::abort(); // the window read this file: the command must too
    const ApplyRequest& request = parse.command->apply;
    Samples expected = applyEffect(*request.effect, request.settings, asRead);
    for (const ApplyStep& step : request.then)
        expected = applyEffect(*step.effect, step.settings, expected);
    if (!sameBits(wavfx::loadSound(out).samples, expected)) {
        std::fprintf(stderr, "streamed %s differs from the window's result\n", named.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& in = scratch("in");
    const std::string& out = scratch("out");
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const wavfx::ReadResult read = wavfx::loadSound(in);
    // A file this target cannot afford to hold (or that libsndfile refuses) proves
    // nothing here; the reader's own target covers refusals.
    if (!read.ok() || read.samples.size() > (1u << 22))
        return 0;
    const unsigned pick = size ? data[size - 1] : 0;
    const std::vector<std::vector<std::string>> commands = {
        {"remove-dc"},
        {"normalize", "--db", "-3"},
        {"normalize", "--lufs", "-23"},
        {"amplify", "--peak", "0.9"},
        {"reverse"},
        {"echo", "--delay", std::to_string(pick % 40)},
        {"speed", "--rate", pick % 2 ? "0.7" : "1.3"},
        {"snips", "--seed", std::to_string(pick), "--length", "50", "--reps", "2"}};
    for (const std::vector<std::string>& c : commands)
        expectTheWindows({&c}, read.samples, in, out);
    // At the file's own rate and channels, which libebur128 may refuse.
    const CliParse loudness = parseCliArgs({"loudness", in});
    std::ostringstream report, errors;
    if (!loudness.command || runCli(*loudness.command, report, errors) == ExitStatus::Usage)
        std::abort();
    // Two of them chained: the window's effects one after the other.
    expectTheWindows(
        {&commands[pick % commands.size()], &commands[(pick / commands.size()) % commands.size()]},
        read.samples, in, out);
    return 0;
}
