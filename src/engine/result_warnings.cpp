#include "engine/result_warnings.h"

#include "base/file_io.h"
#include "base/number_text.h"
#include "engine/step_line.h"
#include "formats/format_names.h"
#include "formats/sample_coding.h"
#include "metadata/metadata_room.h"
#include "sound_file/result_format.h"

#include <cmath>
#include <cstdio>

namespace {

// A level as a message gives it: one decimal.
std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// What the steps measure, for the warning of samples that are not finite numbers: the
// first measure of any.
Measure measuredBy(const std::vector<ApplyStep>& steps) {
    for (const ApplyStep& step : steps)
        if (const Measure what = step.effect->measuring(step.settings); what != Measure::None)
            return what;
    return Measure::None;
}

// The name a result is told by in a message.
std::string nameOfOutput(const std::string& output) {
    return wavfx::isStandardStream(output) ? "standard output" : output;
}

} // namespace

// What a step's warnings call the sound it read: the input, or the result of the steps
// before it.
std::string nameOfStepInput(const std::string& input, const std::vector<ApplyStep>& steps,
                            std::size_t k) {
    return k == 0
               ? input
               : "the result of step " + std::to_string(k) + " (" + steps[k - 1].effect->name + ")";
}

void cueWarning(const std::string& output, const EffectHandler& effect, std::size_t n,
                StepWarnings& warnings) {
    if (n == 0)
        return;
    warnings.cues.push_back(
        nameOfOutput(output) + ": " +
        (n == 1 ? "the cue point was" : "the " + groupedNumber(n) + " cue points were") +
        " left out: " + effect.name + " gives the moments of the sound no one place");
}

void loudnessWarning(const std::string& read, const std::string& output,
                     const EffectSettings& settings, const LoudnessChange& change,
                     StepWarnings& warnings) {
    if (!change.gain) {
        warnings.loudness.push_back(read +
                                    ": it has no integrated loudness (it is silent, or "
                                    "shorter than 400 ms): its samples were left as they are");
        return;
    }
    if (!change.gain->ceilingDecided)
        return;
    // What the gain to the target would have made of the level it started from.
    const double target = *settings.normalizeLufs;
    const double wouldBe =
        change.album ? 20.0 * std::log10(change.album->truePeak) + target - change.album->integrated
                     : change.truePeakDbtp + target - change.integratedLufs;
    warnings.loudness.push_back(
        nameOfOutput(output) + (change.album ? ": the album reached " : ": reached ") +
        oneDecimal(change.gain->reachedLufs) + " LUFS, not " + shortestNumber(target) +
        ": its true peak would have been " + oneDecimal(wouldBe) + " dBTP, above " +
        shortestNumber(*settings.truePeakCeiling));
}

// The warnings of a result written: samples that are not finite numbers, cue points and
// tags the result could not keep, loudness not reached, samples clipped to an integer range.
void resultWarnings(const ApplyRequest& request, const std::string& input,
                    const std::string& output, InputSound& sound, const SF_INFO& format,
                    const wavfx::Metadata& metadata, const wavfx::Writer& writer,
                    const StepWarnings& steps, std::vector<std::string>& warnings) {
    if (const std::string w = sound.nonFiniteWarning(input); !w.empty())
        warnings.push_back(w);
    const std::string outputName = nameOfOutput(output);
    if (const std::uint64_t n = sound.nonFiniteSamples(); n > 0 && !request.asWindow) {
        const Measure what = measuredBy(stepsOf(request));
        warnings.push_back(
            outputName + ": the " + groupedNumber(n) + (n == 1 ? " sample" : " samples") +
            " that are not finite numbers " +
            (what == Measure::Loudness ? "were measured as silence and "
             : what != Measure::None   ? "were left out of the levels and "
                                       : "") +
            (wavfx::sampleCodingOf(format.format).kind == wavfx::SampleCoding::Kind::Integer
                 ? "became 0 (NaN) or the range's ends (infinities)"
                 : "were kept as they are"));
    }
    warnings.insert(warnings.end(), steps.cues.begin(), steps.cues.end());
    if (const std::string lost = wavfx::leftOutIn(format.format, metadata); !lost.empty())
        warnings.push_back(outputName + ": left out " + lost + ", which " +
                           constantName(format.format & SF_FORMAT_TYPEMASK) + " does not keep");
    warnings.insert(warnings.end(), steps.loudness.begin(), steps.loudness.end());
    if (writer.clipped() > 0)
        warnings.push_back(outputName + ": " + groupedNumber(writer.clipped()) +
                           (writer.clipped() == 1 ? " sample" : " samples") + " clipped to the " +
                           wavfx::encodingWidth(format.format) + " range");
}
