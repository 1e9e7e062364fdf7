#include "cli/cli_args.h"
#include "cli/cli_run.h"

#include <iostream>

int main(int argc, char** argv) {
    const CliParse parse = parseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.command) {
        std::cerr << "wavfx-cli: " << parse.error << "\nTry 'wavfx-cli --help'.\n";
        return 2;
    }
    return runCli(*parse.command, std::cout, std::cerr);
}
