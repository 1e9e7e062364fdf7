#include "engine/apply_outcome.h"

#include "base/failure_text.h"

void ApplyOutcome::fail(const char* what, const std::string& path, const std::string& why,
                        ExitStatus exitStatus) {
    failure = cannotText(what, path, why);
    status = exitStatus;
}

ApplyOutcome outcomeFor(const std::string& input, const std::string& output) {
    ApplyOutcome outcome;
    outcome.input = input;
    outcome.output = output;
    return outcome;
}
