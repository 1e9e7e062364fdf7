#include "cli/batch_plan.h"

#include "base/file_io.h"
#include "base/samples.h"
#include "cli/messages.h"
#include "engine/stream_apply.h"
#include "formats/format_names.h"
#include "formats/named_formats.h"
#include "sound_file/result_format.h"

#include <map>

std::string baseName(const std::string& path) {
    // Trailing slashes go first, or "a/take.wav/" would give an empty name. A path of slashes
    // alone finds npos, and npos + 1 is 0, so the name is empty and planError refuses it.
    const std::string trimmed = path.substr(0, path.find_last_not_of('/') + 1);
    const auto slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::vector<std::string> batchOutputs(const CliCommand& command) {
    std::vector<std::string> outputs;
    for (const std::string& input : command.inputs)
        outputs.push_back(command.outDir + "/" + baseName(input));
    return outputs;
}

std::string planError(const CliCommand& command, const std::vector<std::string>& outputs) {
    std::map<std::string, std::string> seen;
    for (std::size_t i = 0; i < command.inputs.size(); ++i) {
        const std::string& input = command.inputs[i];
        if (wavfx::isStandardStream(input))
            return "standard input has no name to save its result under in --out-dir";
        const std::string name = baseName(input);
        if (name.empty() || name == "." || name == "..")
            return "'" + printable(input) + "' has no file name to save its result under";
        if (const auto [it, fresh] = seen.emplace(name, input); !fresh)
            return "'" + printable(it->second) + "' and '" + printable(input) +
                   "' would both be saved as '" + printable(outputs[i]) + "'";
        if (const std::string refusal = outputNameRefusal(command.apply, outputs[i]);
            !refusal.empty())
            return "cannot write '" + printable(outputs[i]) + "': " + refusal;
        if (command.apply.encoding)
            if (const auto named = wavfx::formatOfName(outputs[i]);
                named && !wavfx::holds(named->container, *command.apply.encoding, 1, kSampleRateHz))
                return wavfx::containerName(named->container) + " cannot hold " +
                       wavfx::encodingWidth(*command.apply.encoding) + " samples ('" +
                       printable(outputs[i]) + "')";
        if (wavfx::sameFile(input, outputs[i]))
            return "the result of '" + printable(input) + "' would replace it";
    }
    return {};
}
