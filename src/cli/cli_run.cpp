#include "cli/cli_run.h"

#include "cli/batch.h"
#include "cli/progress_line.h"
#include "cli/stream_apply.h"

#include "stats/stats_report.h"
#include "wav/sfinfo_report.h"
#include "wav/wav_file.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include <sys/stat.h>

#ifndef WAVFX_VERSION
#define WAVFX_VERSION "0"
#endif

namespace {

bool quietWarnings = false;

void printLines(std::ostream& out, const QStringList& lines) {
    for (const QString& line : lines)
        out << line.toStdString() << '\n';
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

void printJson(std::ostream& out, const std::string& file, const StatsSummary& s) {
    out << "{\"file\":" << jsonString(file) << ",\"samples\":" << s.samples
        << ",\"seconds\":" << jsonNumber(s.seconds())
        << ",\"dc_offset\":" << jsonNumber(s.dcOffset())
        << ",\"min_level\":" << jsonNumber(s.lowest) << ",\"max_level\":" << jsonNumber(s.highest)
        << ",\"peak_db\":" << jsonNumber(s.peakdB()) << ",\"rms\":" << jsonNumber(s.rms())
        << ",\"peak_count\":" << s.peakCount() << ",\"clipped\":" << s.clipped() << "}\n";
}

// The names of libsndfile's format constants without their SF_FORMAT_ prefix, for the
// codes a script compares against; libsndfile's own descriptions come beside them.
const char* constantName(int code) {
    static const std::pair<int, const char*> names[] = {
        {SF_FORMAT_WAV, "WAV"},
        {SF_FORMAT_AIFF, "AIFF"},
        {SF_FORMAT_AU, "AU"},
        {SF_FORMAT_RAW, "RAW"},
        {SF_FORMAT_PAF, "PAF"},
        {SF_FORMAT_SVX, "SVX"},
        {SF_FORMAT_NIST, "NIST"},
        {SF_FORMAT_VOC, "VOC"},
        {SF_FORMAT_IRCAM, "IRCAM"},
        {SF_FORMAT_W64, "W64"},
        {SF_FORMAT_MAT4, "MAT4"},
        {SF_FORMAT_MAT5, "MAT5"},
        {SF_FORMAT_PVF, "PVF"},
        {SF_FORMAT_XI, "XI"},
        {SF_FORMAT_HTK, "HTK"},
        {SF_FORMAT_SDS, "SDS"},
        {SF_FORMAT_AVR, "AVR"},
        {SF_FORMAT_WAVEX, "WAVEX"},
        {SF_FORMAT_SD2, "SD2"},
        {SF_FORMAT_FLAC, "FLAC"},
        {SF_FORMAT_CAF, "CAF"},
        {SF_FORMAT_WVE, "WVE"},
        {SF_FORMAT_OGG, "OGG"},
        {SF_FORMAT_MPC2K, "MPC2K"},
        {SF_FORMAT_RF64, "RF64"},
        {SF_FORMAT_MPEG, "MPEG"},
        {SF_FORMAT_PCM_S8, "PCM_S8"},
        {SF_FORMAT_PCM_16, "PCM_16"},
        {SF_FORMAT_PCM_24, "PCM_24"},
        {SF_FORMAT_PCM_32, "PCM_32"},
        {SF_FORMAT_PCM_U8, "PCM_U8"},
        {SF_FORMAT_FLOAT, "FLOAT"},
        {SF_FORMAT_DOUBLE, "DOUBLE"},
        {SF_FORMAT_ULAW, "ULAW"},
        {SF_FORMAT_ALAW, "ALAW"},
        {SF_FORMAT_IMA_ADPCM, "IMA_ADPCM"},
        {SF_FORMAT_MS_ADPCM, "MS_ADPCM"},
        {SF_FORMAT_GSM610, "GSM610"},
        {SF_FORMAT_VOX_ADPCM, "VOX_ADPCM"},
        {SF_FORMAT_NMS_ADPCM_16, "NMS_ADPCM_16"},
        {SF_FORMAT_NMS_ADPCM_24, "NMS_ADPCM_24"},
        {SF_FORMAT_NMS_ADPCM_32, "NMS_ADPCM_32"},
        {SF_FORMAT_G721_32, "G721_32"},
        {SF_FORMAT_G723_24, "G723_24"},
        {SF_FORMAT_G723_40, "G723_40"},
        {SF_FORMAT_DWVW_12, "DWVW_12"},
        {SF_FORMAT_DWVW_16, "DWVW_16"},
        {SF_FORMAT_DWVW_24, "DWVW_24"},
        {SF_FORMAT_DWVW_N, "DWVW_N"},
        {SF_FORMAT_DPCM_8, "DPCM_8"},
        {SF_FORMAT_DPCM_16, "DPCM_16"},
        {SF_FORMAT_VORBIS, "VORBIS"},
        {SF_FORMAT_OPUS, "OPUS"},
        {SF_FORMAT_ALAC_16, "ALAC_16"},
        {SF_FORMAT_ALAC_20, "ALAC_20"},
        {SF_FORMAT_ALAC_24, "ALAC_24"},
        {SF_FORMAT_ALAC_32, "ALAC_32"},
        {SF_FORMAT_MPEG_LAYER_I, "MPEG_LAYER_I"},
        {SF_FORMAT_MPEG_LAYER_II, "MPEG_LAYER_II"},
        {SF_FORMAT_MPEG_LAYER_III, "MPEG_LAYER_III"},
    };
    for (const auto& [value, name] : names)
        if (value == code)
            return name;
    return nullptr;
}

// libsndfile's description of a container (SFC_GET_FORMAT_MAJOR) or an encoding
// (SFC_GET_FORMAT_SUBTYPE), found among those it lists.
std::string libraryName(int countCommand, int command, int code) {
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    for (int index = 0; index < count; ++index) {
        SF_FORMAT_INFO info{};
        info.format = index;
        if (sf_command(nullptr, command, &info, sizeof info) == 0 && info.format == code &&
            info.name)
            return info.name;
    }
    return {};
}

std::string jsonName(const char* name) { return name ? jsonString(name) : "null"; }

void printInfoJson(std::ostream& out, const std::string& file, const wav::Reader& reader) {
    const SF_INFO& info = reader.info();
    const int major = info.format & SF_FORMAT_TYPEMASK, subtype = info.format & SF_FORMAT_SUBMASK;
    const auto frames = reader.claimedFrames();
    struct stat st {};
    const bool sized = !wav::isStandardStream(file) && ::stat(file.c_str(), &st) == 0;
    out << "{\"file\":" << jsonString(file)
        << ",\"frames\":" << (frames ? std::to_string(*frames) : std::string("null"))
        << ",\"sample_rate\":" << info.samplerate << ",\"channels\":" << info.channels
        << ",\"format\":" << info.format << ",\"container\":" << jsonName(constantName(major))
        << ",\"container_name\":"
        << jsonString(libraryName(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, major))
        << ",\"encoding\":" << jsonName(constantName(subtype)) << ",\"encoding_name\":"
        << jsonString(libraryName(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE, subtype))
        << ",\"seconds\":"
        << (frames && info.samplerate > 0 ? jsonNumber(double(*frames) / info.samplerate) : "null")
        << ",\"bytes\":" << (sized ? std::to_string(st.st_size) : std::string("null")) << "}\n";
}

// One file's report, under `heading` when it is not empty; returns false when the file
// cannot be read (its line is on err).
bool reportFile(const CliCommand& command, const std::string& file, const std::string& heading,
                std::ostream& out, std::ostream& err) {
    wav::Reader reader(file);
    if (!reader.ok()) {
        cannot(err, "read", file, reader.error());
        return false;
    }
    out << heading;
    if (command.kind == CliCommand::Kind::Info) {
        if (command.json)
            printInfoJson(out, file, reader);
        else
            printLines(out, sfInfoLines(reader.info()));
        return true;
    }
    // Every frame the file delivers, whatever its header claims.
    StatsSummary summary;
    reader.readEach(kBlockFrames, [&summary](const double* block, std::size_t count) {
        summary.add(block, count);
    });
    for (const std::string& warning : wav::readWarnings(file, reader, summary.samples))
        warn(err, warning);
    if (command.json)
        printJson(out, file, summary);
    else
        printLines(out, statsLines(summary));
    return true;
}

// Each file's report in argument order: under a heading when there are several (as
// head and tail show them), one JSON object a line with --json. A file that cannot be
// read does not stop the others; the status says whether any could not.
int report(const CliCommand& command, std::ostream& out, std::ostream& err) {
    const bool headings = command.inputs.size() > 1 && !command.json;
    bool allRead = true, anyShown = false;
    for (const std::string& file : command.inputs) {
        const std::string heading =
            headings ? (anyShown ? "\n==> " : "==> ") + printable(file) + " <==\n" : "";
        const bool read = reportFile(command, file, heading, out, err);
        anyShown |= read;
        allRead &= read;
    }
    return allRead ? 0 : 1;
}

} // namespace

// A name as the terminal shows it: control characters escaped, so that a name cannot
// move the cursor or end the line.
std::string printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char* const hex = "0123456789abcdef";
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

void setQuiet(bool quiet) { quietWarnings = quiet; }

// Each line is written whole in one go, so that lines of jobs running at once do not mix.
void warn(std::ostream& err, const std::string& warning) {
    if (!quietWarnings)
        err << clearingPrefix() + "wavfx-cli: warning: " + printable(warning) + '\n';
}

int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why) {
    err << clearingPrefix() + "wavfx-cli: cannot " + std::string(what) + " '" + printable(path) +
               "': " + printable(why) + '\n';
    return 1;
}

int runCli(const CliCommand& command, std::ostream& out, std::ostream& err) {
    switch (command.kind) {
    case CliCommand::Kind::Help:
        out << cliUsage();
        return 0;
    case CliCommand::Kind::Version:
        out << "wavfx-cli " << WAVFX_VERSION << '\n';
        return 0;
    case CliCommand::Kind::Info:
    case CliCommand::Kind::Stats:
        setQuiet(command.quiet);
        return report(command, out, err);
    case CliCommand::Kind::Apply:
        setQuiet(command.quiet);
        return command.outDir.empty() ? applyOne(command, err) : applyBatch(command, err);
    }
    return 2;
}
