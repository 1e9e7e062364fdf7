// How long the window is held by Apply of Echo on a loud 4-minute sound, whose millions
// of mixed samples above 1.0 each get a debug line, against the same Echo on a quiet
// sound that has none: from the click until the result is published and the window
// answers an event again. Every line must arrive; stderr goes wherever the caller points
// it (a file, a pty).
//   window_echo loud|quiet   (needs a sound server: PULSE_SERVER)
#include "app/debug_lines.h"
#include "app/state.h"
#include "sound_file/saving.h"
#include "ui/main_window.h"
#include "ui/step_runner.h"

#include "file_dialog_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool loud = argc > 1 && std::strcmp(argv[1], "loud") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("song.wav");
    // Four minutes of a chord above silence, whose peak is 0.99 (loud) or 0.25 (quiet):
    // loud, most mixed samples pass 1.0; quiet, none does.
    Samples song(44100 * 240);
    const double w = 2.0 * std::acos(-1.0) / 44100.0;
    for (std::size_t i = 0; i < song.size(); ++i) {
        const double t = double(i) * w;
        const double chord =
            0.5 * std::sin(220 * t) + 0.3 * std::sin(277 * t) + 0.2 * std::sin(330 * t);
        song[i] = (loud ? 0.99 : 0.25) * (0.55 + 0.45 * chord);
    }
    if (!wavfx::saveWindowFile(path.toStdString(), song).empty())
        return 1;

    MainWindow window;
    auto* steps = window.findChild<StepRunner*>("stepRunner");
    answerNextFileDialog(path);
    window.findChild<QPushButton*>("pushButton_open")->click();
    if (!QTest::qWaitFor([&] { return !steps->running(); }, 60000))
        return 1;
    window.findChild<QRadioButton*>("radioButton_echo")->click();

    QElapsedTimer timer;
    double answered = 0.0;
    QTimer::singleShot(0, [&] {
        timer.start();
        window.findChild<QPushButton*>("pushButton_apply")->click();
    });
    // Once the result is published, the window answers when the event posted then is
    // handled.
    QObject::connect(steps, &StepRunner::finished, [&] {
        QTimer::singleShot(0, [&] {
            answered = timer.nsecsElapsed() / 1e9;
            app.quit();
        });
    });
    app.exec();
    debugLines().flush();
    const double allLines = timer.nsecsElapsed() / 1e9;

    std::size_t lines = 0;
    for (const double x : veffect.current())
        lines += x > 1.0;
    std::fprintf(
        stdout,
        "%s: result published and window answered after %.3f s; %zu lines, all out after %.3f s\n",
        loud ? "loud" : "quiet", answered, lines, allLines);
    return 0;
}
