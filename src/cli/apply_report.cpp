#include "cli/apply_report.h"

#include "cli/json_text.h"
#include "cli/messages.h"
#include "formats/format_names.h"

#include "base/file_io.h"

#include <cmath>

#include <sys/stat.h>

namespace {

// A normalization to a loudness: before, after, the gain and whether the ceiling decided
// it ("loudness":{...},), first the step that made it within a chain; nothing for another
// effect.
std::string loudnessMember(const std::optional<LoudnessChange>& change,
                           std::optional<std::size_t> step) {
    if (!change)
        return {};
    JsonMeasures measures;
    const std::optional<LoudnessGain>& gain = change->gain;
    std::string member =
        "\"loudness\":{" + (step ? "\"step\":" + std::to_string(*step) + "," : std::string()) +
        measures.member("integrated_lufs_before", change->integratedLufs) + "," +
        measures.member("true_peak_dbtp_before", change->truePeakDbtp) + "," +
        (gain ? measures.member("integrated_lufs_after", change->integratedLufsAfter) + "," +
                    measures.member("true_peak_dbtp_after", change->truePeakDbtp + gain->db) + "," +
                    measures.member("gain_db", gain->db) +
                    ",\"ceiling_decided\":" + (gain->ceilingDecided ? "true" : "false")
              : "\"integrated_lufs_after\":null,\"true_peak_dbtp_after\":null,\"gain_db\":null,"
                "\"ceiling_decided\":false");
    if (change->album)
        member += "," + measures.member("album_lufs_before", change->album->integrated) + "," +
                  measures.member("album_true_peak_dbtp_before",
                                  20.0 * std::log10(change->album->truePeak)) +
                  "," +
                  measures.member("album_lufs_after",
                                  gain ? gain->reachedLufs : change->album->integrated);
    return member + measures.notFinite() + "},";
}

std::string jsonLine(const ApplyOutcome& report) {
    const std::optional<SF_INFO>& w = report.written;
    auto count = [&](auto value) { return w ? std::to_string(value) : std::string("null"); };
    std::string warnings;
    for (const std::string& warning : report.warnings)
        warnings += (warnings.empty() ? "" : ",") + jsonString(warning);
    std::string steps;
    for (const std::string& step : report.steps)
        steps += (steps.empty() ? "" : ",") + jsonString(step);
    return "{\"input\":" + jsonString(report.input) + ",\"output\":" + jsonString(report.output) +
           (report.steps.empty() ? "" : ",\"steps\":[" + steps + "]") +
           ",\"frames\":" + count(w ? w->frames : 0) +
           ",\"channels\":" + count(w ? w->channels : 0) +
           ",\"sample_rate\":" + count(w ? w->samplerate : 0) + ",\"container\":" +
           (w ? jsonName(constantName(w->format & SF_FORMAT_TYPEMASK)) : "null") +
           ",\"encoding\":" + (w ? jsonName(constantName(w->format & SF_FORMAT_SUBMASK)) : "null") +
           ",\"warnings\":[" + warnings + "]," +
           loudnessMember(report.loudness, report.loudnessStep) +
           "\"skipped\":" + (report.skipped ? "true" : "false") +
           ",\"error\":" + (report.failure.empty() ? "null" : jsonString(report.failure)) + "}\n";
}

} // namespace

bool keptByNoClobber(const CliCommand& command, const std::string& output) {
    struct stat existing {};
    return command.apply.noClobber && !wavfx::isStandardStream(output) &&
           ::lstat(output.c_str(), &existing) == 0;
}

ApplyOutcome skippedReport(const std::string& input, const std::string& output) {
    ApplyOutcome report = outcomeFor(input, output);
    report.skipped = true;
    report.warnings.push_back("'" + output + "' exists; left as it is (--no-clobber)");
    return report;
}

ExitStatus tellReport(const CliCommand& command, const ApplyOutcome& report, std::ostream& out,
                      std::ostream& err) {
    for (const std::string& warning : report.warnings)
        warn(err, warning);
    if (!report.failure.empty())
        failure(err, report.failure);
    if (command.json)
        out << jsonLine(report) << std::flush;
    return report.status;
}
