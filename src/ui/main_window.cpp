#include "ui/main_window.h"

#include "app/debug_lines.h"
#include "app/state.h"
#include "stats/stats_summary.h"
#include "ui/main_window_form.h"
#include "ui/report_view.h"
#include "ui/step_runner.h"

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
    steps = new StepRunner(statusBar());
    form->stackedWidget->setCurrentIndex(0);
    form->radioButton_removedc->setChecked(false);
    open_dac_stream();
}

MainWindow::~MainWindow() {
    // A step still running is cancelled, and its partial file removed, before anything
    // it reads goes.
    delete steps;
    form.reset();
    close_dac_stream();
    // Echo's lines still queued get a moment, not the user's patience.
    debugLines().finish(std::chrono::milliseconds(1000));
}

void MainWindow::on_actionOpen_triggered() {
    // While a step runs, no other starts: the click is not kept for later either.
    if (steps->showIfRunning())
        return;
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

    // Read, and measured, on the step's thread; shown on this one. A file that cannot be
    // read leaves the sound that is loaded, with the header it came with, and says why.
    steps->start(tr("Opening %1").arg(fileName), [this, path, fileName]() -> StepRunner::Finish {
        auto read = std::make_shared<wavfx::ReadResult>();
        // Measured as it is read, while each stretch is in the cache.
        auto summary = std::make_shared<StatsSummary>();
        try {
            *read =
                wavfx::loadSound(path, stepProgress, [&summary](const double* x, std::size_t n) {
                    summary->add(x, n);
                });
        } catch (const std::bad_alloc&) {
            read->failure = tr("its samples do not fit in memory").toStdString();
        }
        if (!read->failure.empty())
            return [this, fileName, read] {
                statusBar()->showMessage(
                    tr("Cannot open %1: %2").arg(fileName, QString::fromStdString(read->failure)));
            };
        return
            [this, fileName, read, summary] { showOpened(fileName, std::move(*read), *summary); };
    });
}

void MainWindow::showOpened(const QString& fileName, wavfx::ReadResult read,
                            const StatsSummary& summary) {
    std::vector<std::string> warnings;
    Samples samples = keepRead(std::move(read), nullptr, &warnings);
    form->stackedWidget->setCurrentIndex(0);
    form->radioButton_removedc->setChecked(true);
    form->plainTextEdit_sfinfo->clear();
    form->plainTextEdit_stats->clear();
    vsamps.assign(std::move(samples), summary);
    form->label_filename->setText(fileName);
    displaySF_INFO(form->plainTextEdit_sfinfo);
    displayStats(form->plainTextEdit_stats, summary);
    // The processed samples are the samples as read until an effect: one buffer.
    veffect.publish(vsamps.shared());

    if (!warnings.empty())
        statusBar()->showMessage(QString::fromStdString(joined(warnings)));
    else
        statusBar()->clearMessage();
}

void MainWindow::on_actionSave_As_triggered() {
    if (steps->showIfRunning())
        return;
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Save File"), saveLocation(), tr("Wav file (*.wav)"));
    if (fileName.isEmpty())
        return;
    // The samples saved are held by the step: nothing replaces them while it runs.
    std::shared_ptr<const Samples> saved = veffect.held();
    steps->start(tr("Saving %1").arg(fileName), [this, fileName, saved]() -> StepRunner::Finish {
        std::string error;
        if (writeWav(localName(fileName), *saved, &error))
            return [this] { statusBar()->clearMessage(); };
        return [this, fileName, error] {
            statusBar()->showMessage(
                tr("Cannot save %1: %2").arg(fileName, QString::fromStdString(error)));
        };
    });
}

void MainWindow::on_pushButton_open_clicked() { on_actionOpen_triggered(); }

void MainWindow::on_pushButton_save_clicked() { on_actionSave_As_triggered(); }

void MainWindow::on_pushButton_quit_clicked() { QCoreApplication::quit(); }
