#include "cli/cli_run.h"

#include "cli/apply_one.h"
#include "cli/batch.h"
#include "cli/file_reports.h"
#include "cli/messages.h"
#include "cli/tag_files.h"
#include "cli/usage_text.h"

#ifndef WAVFX_VERSION
#define WAVFX_VERSION "0"
#endif

ExitStatus runCli(const CliCommand& command, std::ostream& out, std::ostream& err) {
    switch (command.kind) {
    case CliCommand::Kind::Help:
        out << (command.helpEffect ? effectUsage(*command.helpEffect) : cliUsage());
        return ExitStatus::Success;
    case CliCommand::Kind::EffectTable:
        out << effectTable();
        return ExitStatus::Success;
    case CliCommand::Kind::FormatTable:
        out << formatTable();
        return ExitStatus::Success;
    case CliCommand::Kind::Version:
        out << "wavfx-cli " << WAVFX_VERSION << '\n';
        return ExitStatus::Success;
    case CliCommand::Kind::Info:
    case CliCommand::Kind::Stats:
    case CliCommand::Kind::Loudness:
        setQuiet(command.quiet);
        return reportFiles(command, out, err);
    case CliCommand::Kind::Tag:
        setQuiet(command.quiet);
        return tagFiles(command, out, err);
    case CliCommand::Kind::Apply:
        setQuiet(command.quiet);
        return command.outDir.empty() ? applyOne(command, out, err) : applyBatch(command, out, err);
    }
    return ExitStatus::Usage;
}
