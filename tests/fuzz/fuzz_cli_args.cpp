// Bytes become an argument list (split at NUL bytes) for wavfx-cli's parser.
#include "cli/cli_args.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    const CliParse parse = parseCliArgs(args);
    if (parse.command.has_value() == !parse.failure.empty())
        __builtin_trap(); // exactly one of a command and an error
    return 0;
}
