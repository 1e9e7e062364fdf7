// Opens a sound in the real window, as a user would through the Open dialog, picks
// the Echo page and saves a picture of the window: window_screenshot IN.wav OUT.png
#include "ui/main_window.h"
#include "ui/step_runner.h"

#include "file_dialog_driver.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_screenshot IN.wav OUT.png\n");
        return 2;
    }
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    answerNextFileDialog(QString::fromLocal8Bit(argv[1]));
    window.findChild<QPushButton*>("pushButton_open")->click();
    const auto* steps = window.findChild<StepRunner*>("stepRunner");
    if (!QTest::qWaitFor([&] { return !steps->running(); }, 60000))
        return 1;
    window.findChild<QRadioButton*>("radioButton_echo")->click();
    QTest::qWait(300);
    const QPixmap picture = window.screen()->grabWindow(window.winId());
    return picture.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
