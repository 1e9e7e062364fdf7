#include "cli/cli_args.h"
#include "cli/cli_run.h"
#include "cli/signals.h"
#include "sound_file/quiet_decoders.h"

#include <QLocale>

#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // Files measured one after another free and take again buffers of about a second of
    // sound each: a little room kept at the top of the heap spares giving them back to
    // the system and faulting them in again, file after file.
    ::mallopt(M_TOP_PAD, 4 << 20);
    // A closed standard output stays closed to reports: a file opened later must not
    // take its place and receive them.
    if (::fcntl(STDOUT_FILENO, F_GETFD) < 0)
        ::open("/dev/null", O_RDONLY);
    installSignalHandling();
    // Reports read the same whatever the locale: counts grouped by commas ("44,100"),
    // decimals with a point.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // One line for each failure and warning: decoders' own notes would only bury it.
    wavfx::quietDecoders(true);
    const CliParse parse = parseCliArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.command) {
        std::cerr << "wavfx-cli: " << parse.failure << "\nTry 'wavfx-cli --help'.\n";
        return exitCode(ExitStatus::Usage);
    }
    const ExitStatus status = runCli(*parse.command, std::cout, std::cerr);
    // A report that did not reach its reader is a failure, not a success.
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        const int error = errno;
        std::cerr << "wavfx-cli: cannot write the report: "
                  << (error ? std::strerror(error) : "the output failed") << '\n';
        return exitCode(ExitStatus::Failure);
    }
    return exitCode(status);
}
