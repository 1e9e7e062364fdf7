#include "ui/main_window.h"

#include "app/debug_lines.h"
#include "app/state.h"
#include "ui/busy_cursor.h"
#include "ui/main_window_form.h"
#include "ui/report_view.h"
#include "ui/working_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>

#include <new>

#include <sys/stat.h>

namespace {

// Where the file dialogs start: fixed, nothing is remembered between runs.
QString openLocation() { return QDir::homePath(); }
QString saveLocation() { return QDir::homePath() + QStringLiteral("/Music"); }

std::string localName(const QString& fileName) { return fileName.toUtf8().toStdString(); }

// Several warnings share the status bar's one line.
std::string joined(const std::vector<std::string>& warnings) {
    std::string line;
    for (const std::string& warning : warnings)
        line += (line.empty() ? "" : "; ") + warning;
    return line;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), form(new MainWindowForm) {
    form->setupForm(this);
    form->stackedWidget->setCurrentIndex(0);
    form->radioButton_removedc->setChecked(false);
    open_dac_stream();
}

MainWindow::~MainWindow() {
    form.reset();
    close_dac_stream();
    // Echo's lines still queued get a moment, not the user's patience.
    debugLines().finish(std::chrono::milliseconds(1000));
}

void MainWindow::on_actionOpen_triggered() {
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open File"), openLocation(),
                                                          tr("Wav file( *.wav )"));
    // Cancelling keeps the sound that is loaded.
    if (fileName.isEmpty())
        return;

    // A pipe or a device could hold the window for good, waiting for a writer or never
    // ending: it is refused before anything opens it.
    const std::string path = localName(fileName);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        statusBar()->showMessage(
            tr("Cannot open %1: it is not a regular file (a pipe or a device)").arg(fileName));
        return;
    }

    // A file that cannot be read leaves the sound that is loaded, with the header it came
    // with, and says why.
    BusyCursor busy;
    WorkingLine working(statusBar(), tr("Opening %1").arg(fileName));
    const SF_INFO previousInfo = mysfinfo;
    Samples samples;
    std::string error;
    std::vector<std::string> warnings;
    try {
        samples = readWav(path, &error, &warnings);
    } catch (const std::bad_alloc&) {
        error = tr("its samples do not fit in memory").toStdString();
    }
    if (!error.empty()) {
        mysfinfo = previousInfo;
        statusBar()->showMessage(
            tr("Cannot open %1: %2").arg(fileName, QString::fromStdString(error)));
        return;
    }

    form->stackedWidget->setCurrentIndex(0);
    form->radioButton_removedc->setChecked(true);
    form->plainTextEdit_sfinfo->clear();
    form->plainTextEdit_stats->clear();
    vsamps = std::move(samples);
    form->label_filename->setText(fileName);
    displaySF_INFO(form->plainTextEdit_sfinfo);
    displayStats(form->plainTextEdit_stats);
    // The processed samples are the samples as read until an effect: one buffer.
    veffect.publish(vsamps.shared());

    if (!warnings.empty())
        statusBar()->showMessage(QString::fromStdString(joined(warnings)));
    else
        statusBar()->clearMessage();
}

void MainWindow::on_actionSave_As_triggered() {
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save File"), saveLocation(), tr("Wav file (*.wav)"));
    if (fileName.isEmpty())
        return;
    BusyCursor busy;
    WorkingLine working(statusBar(), tr("Saving %1").arg(fileName));
    std::string error;
    if (writeWav(localName(fileName), veffect.current(), &error))
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(
            tr("Cannot save %1: %2").arg(fileName, QString::fromStdString(error)));
}

void MainWindow::on_pushButton_open_clicked() { on_actionOpen_triggered(); }

void MainWindow::on_pushButton_save_clicked() { on_actionSave_As_triggered(); }

void MainWindow::on_pushButton_quit_clicked() { QCoreApplication::quit(); }
