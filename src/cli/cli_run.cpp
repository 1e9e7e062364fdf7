#include "cli/cli_run.h"

#include "cli/stream_apply.h"

#include "stats/stats_report.h"
#include "wav/sfinfo_report.h"
#include "wav/wav_file.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <new>
#include <vector>

#ifndef WAVFX_VERSION
#define WAVFX_VERSION "0"
#endif

namespace {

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

void printJson(std::ostream& out, const StatsSummary& s) {
    out << "{\"samples\":" << s.samples << ",\"seconds\":" << jsonNumber(s.seconds())
        << ",\"dc_offset\":" << jsonNumber(s.dcOffset())
        << ",\"min_level\":" << jsonNumber(s.lowest) << ",\"max_level\":" << jsonNumber(s.highest)
        << ",\"peak_db\":" << jsonNumber(s.peakdB()) << ",\"rms\":" << jsonNumber(s.rms())
        << ",\"peak_count\":" << s.peakCount() << ",\"clipped\":" << s.clipped() << "}\n";
}

int info(const CliCommand& command, std::ostream& out, std::ostream& err) {
    wav::Reader reader(command.input);
    if (!reader.ok())
        return cannot(err, "read", command.input, reader.error());
    printLines(out, sfInfoLines(reader.info()));
    return 0;
}

int stats(const CliCommand& command, std::ostream& out, std::ostream& err) {
    wav::Reader reader(command.input);
    if (!reader.ok())
        return cannot(err, "read", command.input, reader.error());
    // Every frame the file delivers, whatever its header claims.
    std::vector<double> block(kBlockFrames);
    StatsSummary summary;
    while (const std::size_t count = reader.read(block.data(), block.size())) {
        summary.add(block.data(), count);
        if (count < block.size())
            break;
    }
    for (const std::string& warning : wav::readWarnings(command.input, reader, summary.samples))
        warn(err, warning);
    if (command.json)
        printJson(out, summary);
    else
        printLines(out, statsLines(summary));
    return 0;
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

void warn(std::ostream& err, const std::string& warning) {
    err << "wavfx-cli: warning: " << printable(warning) << '\n';
}

int cannot(std::ostream& err, const char* what, const std::string& path, const std::string& why) {
    err << "wavfx-cli: cannot " << what << " '" << printable(path) << "': " << printable(why)
        << '\n';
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
        return info(command, out, err);
    case CliCommand::Kind::Stats:
        return stats(command, out, err);
    case CliCommand::Kind::Apply:
        return streamApply(command, err);
    }
    return 2;
}
