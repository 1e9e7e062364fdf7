#include "cli/file_reports.h"

#include "base/number_text.h"
#include "cli/json_text.h"
#include "cli/loudness_report.h"
#include "cli/messages.h"
#include "cli/metadata_report.h"
#include "cli/progress_line.h"
#include "engine/measure_file.h"
#include "formats/format_names.h"

#include "base/file_io.h"
#include "base/samples.h"
#include "base/threads_at_once.h"
#include "base/usable_cores.h"
#include "sound_file/read_warnings.h"
#include "sound_file/reader.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <new>
#include <sstream>

#include <sys/stat.h>

namespace {

void printLines(std::ostream& out, const QStringList& lines) {
    for (const QString& line : lines)
        out << line.toStdString() << '\n';
}

// The levels of a summary, as JSON members.
void printLevels(std::ostream& out, const StatsSummary& s) {
    JsonMeasures measures;
    out << measures.member("dc_offset", s.dcOffset()) << ","
        << measures.member("min_level", s.lowest) << "," << measures.member("max_level", s.highest)
        << "," << measures.member("peak_db", s.peakdB()) << "," << measures.member("rms", s.rms())
        << ",\"peak_count\":" << s.peakCount() << ",\"clipped\":" << s.clipped()
        << measures.notFinite();
}

// The seconds are the window's, counted at its rate, which the line names beside the
// file's own rate and channels; each channel's levels follow those of the mix.
void printJson(std::ostream& out, const std::string& file, const SF_INFO& info,
               const MixedAndEach& measured) {
    const StatsSummary& s = measured.mixed;
    out << "{\"file\":" << jsonString(file) << ",\"samples\":" << s.samples
        << ",\"seconds\":" << jsonNumber(s.seconds())
        << ",\"seconds_rate\":" << shortestNumber(kSampleRate) << ",";
    printLevels(out, s);
    out << ",\"sample_rate\":" << info.samplerate << ",\"channels\":" << info.channels
        << ",\"each_channel\":[";
    for (std::size_t c = 0; c < measured.each.size(); ++c) {
        out << (c ? ",{" : "{");
        printLevels(out, measured.each[c]);
        out << "}";
    }
    out << "]}\n";
}

// The nine lines of the mix, then, for several channels, each channel's under its number.
void printStatsText(std::ostream& out, const MixedAndEach& measured) {
    printLines(out, statsLines(measured.mixed));
    if (measured.each.size() < 2)
        return;
    for (std::size_t c = 0; c < measured.each.size(); ++c) {
        out << "Channel " << c + 1 << ":\n";
        for (const QString& line : statsLines(measured.each[c]))
            out << "  " << line.toStdString() << '\n';
    }
}

// The window's twelve lines, whose legend names WAV's codes alone, then what this file's
// codes are in libsndfile's words, and what it says of its sound.
void printInfoText(std::ostream& out, const wavfx::Reader& reader) {
    const SF_INFO& info = reader.info();
    printLines(out, sfInfoLines(info));
    const int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    out << "this file: " << libraryName(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, major)
        << ", " << libraryName(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, subtype)
        << '\n';
    printMetadataText(out, reader.metadata());
}

void printInfoJson(std::ostream& out, const std::string& file, const wavfx::Reader& reader) {
    const SF_INFO& info = reader.info();
    const int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    // libsndfile's count, as the text report shows it; none when the header leaves it open.
    const bool known = info.frames >= 0 && info.frames != SF_COUNT_MAX;
    struct stat st {};
    const bool sized = !wavfx::isStandardStream(file) && ::stat(file.c_str(), &st) == 0;
    out << "{\"file\":" << jsonString(file)
        << ",\"frames\":" << (known ? std::to_string(info.frames) : std::string("null"))
        << ",\"sample_rate\":" << info.samplerate << ",\"channels\":" << info.channels
        << ",\"channel_mask\":"
        << (reader.channelMask() ? std::to_string(*reader.channelMask()) : std::string("null"))
        << ",\"format\":" << info.format << ",\"container\":" << jsonName(constantName(major))
        << ",\"container_name\":"
        << jsonString(libraryName(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, major))
        << ",\"encoding\":" << jsonName(constantName(subtype)) << ",\"encoding_name\":"
        << jsonString(libraryName(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, subtype))
        << ",\"seconds\":"
        << (known && info.samplerate > 0 ? jsonNumber(double(info.frames) / info.samplerate)
                                         : "null")
        << ",\"bytes\":" << (sized ? std::to_string(st.st_size) : std::string("null")) << ','
        << metadataJsonMembers(reader.metadata()) << "}\n";
}

// One file's report, under `heading` when it is not empty; returns false when the file
// cannot be read (its line is on err).
bool reportFileOf(const CliCommand& command, const std::string& file, const std::string& heading,
                  std::ostream& out, std::ostream& err, bool atOnce,
                  const std::function<void(double)>& progress) {
    wavfx::Reader reader(file);
    if (!reader.ok()) {
        cannot(err, "read", file, reader.error());
        return false;
    }
    out << heading;
    if (command.kind == CliCommand::Kind::Info) {
        if (command.json)
            printInfoJson(out, file, reader);
        else
            printInfoText(out, reader);
        return true;
    }
    if (command.kind == CliCommand::Kind::Loudness)
        return reportLoudness(file, reader, command.json, command.dualMono, out, err, atOnce,
                              progress);
    // Every frame the file delivers, whatever its header claims.
    const MixedAndEach measured = measureMixedAndEach(reader);
    for (const std::string& warning : wavfx::readWarnings(file, reader, measured.mixed.samples))
        warn(err, warning);
    if (command.json)
        printJson(out, file, reader.info(), measured);
    else
        printStatsText(out, measured);
    return true;
}

// The same, memory that runs out a failure of this file.
bool reportFile(const CliCommand& command, const std::string& file, const std::string& heading,
                std::ostream& out, std::ostream& err, bool atOnce = false,
                const std::function<void(double)>& progress = {}) {
    try {
        return reportFileOf(command, file, heading, out, err, atOnce, progress);
    } catch (const std::bad_alloc&) {
        cannot(err, "read", file, "not enough memory");
        return false;
    }
}

// The loudness of each file, `jobs` measured at once (each then on one thread alone),
// the reports given in the files' order, as one at a time gives them; a
// progress line tells how far the work is.
ExitStatus reportLoudnessOfFiles(const CliCommand& command, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& files = command.inputs;
    const bool headings = files.size() > 1 && !command.json;
    const unsigned jobs = command.jobs ? command.jobs : unsigned(wavfx::usableCores());
    const bool atOnce = std::min<std::size_t>(jobs, files.size()) > 1;
    struct Report {
        bool again = false, read = false;
        std::string out, err;
    };
    std::vector<Report> reports(files.size());
    bool inputRead = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        reports[i].again = wavfx::isStandardStream(files[i]) && inputRead;
        inputRead |= wavfx::isStandardStream(files[i]);
    }
    ProgressLine line(command.quiet);
    std::mutex showing;
    std::size_t done = 0;
    wavfx::eachAtOnce(files.size(), jobs, [&](std::size_t i) {
        std::ostringstream o, e;
        const std::string& file = files[i];
        const auto told = [&](double part) {
            const std::lock_guard<std::mutex> lock(showing);
            line.show(files.size() == 1
                          ? printable(file) + " " + std::to_string(int(part * 100)) + "%"
                          : std::to_string(done) + " of " + std::to_string(files.size()) +
                                " files");
        };
        if (reports[i].again)
            cannot(e, "read", file, "standard input was read before");
        else
            reports[i].read =
                reportFile(command, file, headings ? "==> " + printable(file) + " <==\n" : "", o, e,
                           atOnce, told);
        reports[i].out = o.str();
        reports[i].err = e.str();
        const std::lock_guard<std::mutex> lock(showing);
        ++done;
    });
    line.clear();
    bool allRead = true, anyShown = false;
    for (const Report& report : reports) {
        err << report.err;
        // A heading after a report shown stands apart from it.
        out << (anyShown && !report.out.empty() && headings ? "\n" : "") << report.out;
        anyShown |= report.read;
        allRead &= report.read;
    }
    return allRead ? ExitStatus::Success : ExitStatus::Failure;
}

} // namespace

ExitStatus reportFiles(const CliCommand& command, std::ostream& out, std::ostream& err) {
    if (command.kind == CliCommand::Kind::Loudness)
        return reportLoudnessOfFiles(command, out, err);
    const bool headings = command.inputs.size() > 1 && !command.json;
    bool allRead = true, anyShown = false, inputRead = false;
    for (const std::string& file : command.inputs) {
        const std::string heading =
            headings ? (anyShown ? "\n==> " : "==> ") + printable(file) + " <==\n" : "";
        const bool again = wavfx::isStandardStream(file) && inputRead;
        inputRead |= wavfx::isStandardStream(file);
        bool read = false;
        if (again)
            cannot(err, "read", file, "standard input was read before");
        else
            read = reportFile(command, file, heading, out, err);
        anyShown |= read;
        allRead &= read;
    }
    return allRead ? ExitStatus::Success : ExitStatus::Failure;
}
