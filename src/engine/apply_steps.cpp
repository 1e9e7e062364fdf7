#include "engine/apply_steps.h"

#include "base/temp_files.h"
#include "base/unnamed_file.h"
#include "engine/stream_apply.h"

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A file of the temporary folder for a step's result, removed should a signal end the
// process; empty where none can be made.
struct Intermediate {
    std::string path;
    int slot = -1;
    explicit Intermediate(std::size_t step) {
        std::string name =
            wavfx::temporaryFolder() + "/wavfx-step-" + std::to_string(step) + "-XXXXXX.wav";
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0)
            return;
        ::close(fd);
        path = name;
        slot = wavfx::registerTempFile(path.c_str());
    }
    ~Intermediate() {
        if (path.empty())
            return;
        ::unlink(path.c_str());
        wavfx::forgetTempFile(slot);
    }
    Intermediate(const Intermediate&) = delete;
    Intermediate& operator=(const Intermediate&) = delete;
};

// A message with an intermediate's name said as what it is.
std::string named(std::string text, const std::string& path, const std::string& as) {
    if (path.empty() || path == as)
        return text;
    for (std::size_t at = 0; (at = text.find(path, at)) != std::string::npos; at += as.size())
        text.replace(at, path.size(), as);
    return text;
}

} // namespace

ApplyOutcome applySteps(const ApplyRequest& request, const std::string& input,
                        const std::string& output, const ApplyWatch& watch) {
    if (request.then.empty())
        return streamApply(request, input, output, watch);
    std::vector<ApplyStep> steps{{request.effect, request.settings}};
    steps.insert(steps.end(), request.then.begin(), request.then.end());

    std::vector<std::string> warnings, names;
    for (const ApplyStep& step : steps)
        names.push_back(step.effect->name);
    std::optional<ChainOrigin> origin;
    std::unique_ptr<Intermediate> before; // the previous step's result
    ApplyOutcome outcome;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const bool last = k + 1 == steps.size();
        ApplyRequest step = request;
        step.effect = steps[k].effect;
        step.settings = steps[k].settings;
        step.then.clear();
        step.origin = origin;
        if (!last) {
            step.encoding = SF_FORMAT_DOUBLE;
            step.noClobber = false;
            step.sync = false;
            step.dither = false;
        }
        auto after = last ? nullptr : std::make_unique<Intermediate>(k + 1);
        const std::string from = before ? before->path : input;
        const std::string to = last ? output : after->path;
        if (!last && to.empty()) {
            outcome =
                ApplyOutcome{input, output, {}, {}, {}, false, ExitStatus::Success, {}, {}, {}, {}};
            outcome.fail("write", "the temporary folder", "no file can be made there");
            break;
        }
        ApplyWatch told;
        told.progress = [&](double part) {
            if (watch.progress)
                watch.progress((double(k) + part) / double(steps.size()));
        };
        if (last)
            told.partialFile = watch.partialFile;
        outcome = streamApply(step, from, to, told);
        const std::string as =
            std::string("the result of step ") + std::to_string(k + 1) + " (" + names[k] + ")";
        const std::string fromAs = before ? std::string("the result of step ") + std::to_string(k) +
                                                " (" + names[k - 1] + ")"
                                          : input;
        for (const std::string& w : outcome.warnings)
            warnings.push_back(named(named(w, to, last ? output : as), from, fromAs));
        outcome.failure = named(named(outcome.failure, to, as), from, fromAs);
        if (!outcome.failure.empty())
            break;
        if (!origin && outcome.origin)
            origin = outcome.origin;
        if (origin && outcome.metadata)
            origin->metadata = *outcome.metadata;
        before = std::move(after);
    }
    outcome.input = input;
    outcome.output = output;
    outcome.warnings = warnings;
    outcome.steps = names;
    return outcome;
}
