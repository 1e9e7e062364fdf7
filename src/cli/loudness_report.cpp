#include "cli/loudness_report.h"

#include "stats/file_loudness.h"

#include "base/number_text.h"
#include "cli/json_text.h"
#include "cli/messages.h"
#include "sound_file/read_warnings.h"
#include "stats/loudness.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

double decibels(double linear) { return 20.0 * std::log10(linear); }

// A figure as the text report gives it: two decimals, "-inf" where there is none.
std::string figure(double value) {
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Why a figure is minus infinity, for a warning.
std::vector<std::string> figureWarnings(const std::string& file, const Loudness& l, int rate) {
    std::vector<std::string> warnings;
    const double seconds = double(l.frames) / rate;
    if (std::isinf(l.integrated))
        warnings.push_back(file + ": no integrated loudness: " +
                           (seconds < 0.4 ? "it is shorter than the 400 ms of a gated block"
                                          : "no 400 ms block of it is louder than -70 LUFS"));
    else if (std::isinf(l.shortTermMax))
        warnings.push_back(file + ": no short-term loudness: it is shorter than 3 s");
    if (l.nonFinite > 0)
        warnings.push_back(file + ": the " + groupedNumber(l.nonFinite) +
                           (l.nonFinite == 1 ? " sample" : " samples") +
                           " that are not finite numbers were measured as silence");
    return warnings;
}

} // namespace

bool reportLoudness(const std::string& file, wavfx::Reader& reader, bool json, bool dualMono,
                    std::ostream& out, std::ostream& err, bool atOnce,
                    const std::function<void(double)>& progress) {
    if (const std::string refusal = reader.rateRefusal(); !refusal.empty()) {
        cannot(err, "read", file, refusal);
        return false;
    }
    if (dualMono && reader.channels() != 1)
        warn(err, file + ": --dual-mono does nothing: it has " + std::to_string(reader.channels()) +
                      " channels, not one");
    std::optional<Loudness> measuredOrNot;
    try {
        LoudnessReading reading;
        reading.dualMono = dualMono;
        reading.alone = atOnce;
        reading.progress = progress;
        measuredOrNot = fileLoudness(reader, reading);
    } catch (const CannotMeasure& e) {
        cannot(err, "measure", file, e.what());
        return false;
    }
    const Loudness& l = *measuredOrNot;
    // The reader's warnings but its own of samples that are not numbers: here they are
    // left out of the sums, and said so below.
    const std::string nonFinite = wavfx::nonFiniteWarning(file, reader);
    for (const std::string& warning :
         wavfx::readWarnings(file, reader, l.frames, /*atTheWindowsRate=*/false))
        if (warning != nonFinite)
            warn(err, warning);
    for (const std::string& warning : figureWarnings(file, l, reader.info().samplerate))
        warn(err, warning);
    if (json) {
        JsonMeasures measures;
        out << "{\"file\":" << jsonString(file) << ",\"frames\":" << l.frames
            << ",\"sample_rate\":" << reader.info().samplerate
            << ",\"channels\":" << reader.channels() << ","
            << measures.member("integrated_lufs", l.integrated) << ","
            << measures.member("loudness_range_lu", l.range) << ","
            << measures.member("true_peak_dbtp", decibels(l.truePeak)) << ","
            << measures.member("sample_peak_dbfs", decibels(l.samplePeak)) << ","
            << measures.member("momentary_max_lufs", l.momentaryMax) << ","
            << measures.member("short_term_max_lufs", l.shortTermMax) << measures.notFinite()
            << ",\"each_channel\":[";
        for (std::size_t c = 0; c < l.channels.size(); ++c) {
            JsonMeasures channel;
            out << (c ? ",{" : "{")
                << channel.member("true_peak_dbtp", decibels(l.channels[c].truePeak)) << ","
                << channel.member("sample_peak_dbfs", decibels(l.channels[c].samplePeak))
                << channel.notFinite() << "}";
        }
        out << "]}\n";
        return true;
    }
    out << "Integrated loudness LUFS: " << figure(l.integrated) << '\n'
        << "Loudness range LU: " << figure(l.range) << '\n'
        << "True peak dBTP: " << figure(decibels(l.truePeak)) << '\n'
        << "Sample peak dBFS: " << figure(decibels(l.samplePeak)) << '\n'
        << "Momentary max LUFS: " << figure(l.momentaryMax) << '\n'
        << "Short-term max LUFS: " << figure(l.shortTermMax) << '\n';
    if (l.channels.size() < 2)
        return true;
    for (std::size_t c = 0; c < l.channels.size(); ++c)
        out << "Channel " << c + 1 << ":\n"
            << "  True peak dBTP: " << figure(decibels(l.channels[c].truePeak)) << '\n'
            << "  Sample peak dBFS: " << figure(decibels(l.channels[c].samplePeak)) << '\n';
    return true;
}
