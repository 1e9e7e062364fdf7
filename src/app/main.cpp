#include "app/ending_signals.h"
#include "playback/stream_control.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    removePartialFilesOnEndingSignals();
    int result;
    {
        QApplication app(argc, argv);
        // The desktop entry this window belongs to, and its icon, for a taskbar or a
        // switcher to show.
        QGuiApplication::setDesktopFileName("org.example.wavfx");
        QApplication::setWindowIcon(QIcon(":/wavfx.svg"));
        MainWindow window;
        window.show();
        result = app.exec();
    }
    // A sound server that stalled still holds an operation on the stream: the stream
    // cannot be closed, so the process ends here rather than wait for it at exit.
    if (streamControl().stuck()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
