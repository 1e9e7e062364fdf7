// The window's steps on a long recording, timed from the click until the window answers
// an event again: Open (until the statistics show), each effect's Apply, and Save As,
// with the resident memory after each and the peak of the process.
//   window_steps FILE   (needs a sound server: PULSE_SERVER)
#include "app/state.h"
#include "ui/main_window.h"

#include "file_dialog_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

// A line of /proc/self/status, in MB ("VmRSS", "VmHWM").
double statusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0.0;
}

// Runs `step` from an event of its own and returns the seconds until the window
// handles the next event.
double timed(QApplication& app, const std::function<void()>& step) {
    QElapsedTimer timer;
    double seconds = 0.0;
    QTimer::singleShot(0, [&] {
        timer.start();
        step();
        QTimer::singleShot(0, [&] {
            seconds = double(timer.nsecsElapsed()) / 1e9;
            app.quit();
        });
    });
    app.exec();
    return seconds;
}

// What this machine charges for memory the process touches first: a buffer of the
// samples' kind, written once. On a virtual machine whose host backs memory only when
// it is first touched (and takes back what the guest frees), this is most of what a
// step that makes a new sound costs.
double freshMemorySecondsPerGb() {
    QElapsedTimer timer;
    timer.start();
    constexpr std::size_t kCount = std::size_t(1) << 27; // 1 GiB of doubles
    Samples fresh(kCount);
    for (std::size_t i = 0; i < kCount; i += 512)
        fresh[i] = 1.0;
    return double(timer.nsecsElapsed()) / 1e9 / (double(kCount * sizeof(double)) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    const QString input = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    auto report = [](const char* step, double seconds) {
        std::printf("%-22s %7.2f s   RSS %6.0f MB   peak %6.0f MB\n", step, seconds,
                    statusMb("VmRSS"), statusMb("VmHWM"));
        std::fflush(stdout);
    };
    std::printf("first touch of fresh memory here: %.2f s per GB\n", freshMemorySecondsPerGb());
    report("Open", timed(app, [&] {
               answerNextFileDialog(input);
               window.findChild<QPushButton*>("pushButton_open")->click();
           }));
    if (window.findChild<QPlainTextEdit*>("plainTextEdit_stats")->toPlainText().isEmpty())
        return 1;
    const struct {
        const char* name;
        const char* radio;
    } effects[] = {{"Apply Remove DC", "radioButton_removedc"},
                   {"Apply Normalize", "radioButton_normalize"},
                   {"Apply Amplify", "radioButton_amplify"},
                   {"Apply Reverse", "radioButton_reverse"},
                   {"Apply Echo", "radioButton_echo"},
                   {"Apply Change speed 0.5", "radioButton_changespeed"},
                   {"Apply Random snips", "radioButton_randomsnips"}};
    for (const auto& effect : effects) {
        window.findChild<QRadioButton*>(effect.radio)->click();
        window.findChild<QSlider*>("horizontalSlider_speedChange")->setValue(5);
        report(effect.name,
               timed(app, [&] { window.findChild<QPushButton*>("pushButton_apply")->click(); }));
    }
    window.findChild<QRadioButton*>("radioButton_removedc")->click();
    window.findChild<QPushButton*>("pushButton_apply")->click();
    QTemporaryDir dir;
    report("Save As (Remove DC)", timed(app, [&] {
               answerNextFileDialog(dir.filePath("saved.wav"));
               window.findChild<QPushButton*>("pushButton_save")->click();
           }));
    return 0;
}
