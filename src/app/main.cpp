#include "playback/stream_control.h"
#include "ui/main_window.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    int result;
    {
        QApplication app(argc, argv);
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
