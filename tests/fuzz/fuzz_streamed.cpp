// Differential: bytes become a file; wavfx-cli runs each streamed command on it with
// --as-window, and a chain of two, and its output must be the window's result on the
// samples as read, bit for bit (or both must refuse the file). This is what finds a block read from
// the wrong place, or filled in.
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
        {"amplify", "--peak", "0.9"},
        {"reverse"},
        {"echo", "--delay", std::to_string(pick % 40)},
        {"speed", "--rate", pick % 2 ? "0.7" : "1.3"},
        {"snips", "--seed", std::to_string(pick), "--length", "50", "--reps", "2"}};
    for (const std::vector<std::string>& c : commands) {
        std::vector<std::string> args = {"apply"};
        args.insert(args.end(), c.begin(), c.end());
        args.insert(args.end(), {"--as-window", in, out});
        const CliParse parse = parseCliArgs(args);
        if (!parse.command)
            std::abort();
        std::ostringstream report, errors;
        if (runCli(*parse.command, report, errors) != ExitStatus::Success)
            std::abort(); // the window read this file: the command must too
        const Samples expected =
            applyEffect(*parse.command->apply.effect, parse.command->apply.settings, read.samples);
        if (!sameBits(wavfx::loadSound(out).samples, expected)) {
            std::fprintf(stderr, "streamed %s differs from the window's result\n", c[0].c_str());
            std::abort();
        }
    }
    // Two of them chained: the window's effects one after the other, on the samples as read.
    const std::vector<std::string>& first = commands[pick % commands.size()];
    const std::vector<std::string>& second = commands[(pick / commands.size()) % commands.size()];
    std::vector<std::string> args = {"apply"};
    args.insert(args.end(), first.begin(), first.end());
    args.insert(args.end(), second.begin(), second.end());
    args.insert(args.end(), {"--as-window", in, out});
    const CliParse parse = parseCliArgs(args);
    if (!parse.command)
        std::abort();
    std::ostringstream report, errors;
    if (runCli(*parse.command, report, errors) != ExitStatus::Success)
        std::abort();
    const ApplyRequest& request = parse.command->apply;
    const Samples expected =
        applyEffect(*request.then[0].effect, request.then[0].settings,
                    applyEffect(*request.effect, request.settings, read.samples));
    if (!sameBits(wavfx::loadSound(out).samples, expected)) {
        std::fprintf(stderr, "chained %s %s differs from the window's results\n", first[0].c_str(),
                     second[0].c_str());
        std::abort();
    }
    return 0;
}
