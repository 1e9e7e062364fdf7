#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class QPushButton;
class QStatusBar;

// Runs the window's long steps (Open, Apply, Save As) one at a time on a thread of
// their own, so that the window answers while they run: Play and Stop act at once, and
// closing the window ends the step at its next stretch of work.
//
// A step's work runs on the worker; what it returns, on the GUI thread once it is done
// (it publishes the result and shows it). The work is told nothing it could share with
// the GUI thread: it takes its parameters when it starts, and reads only the samples as
// read, which no step replaces while another runs. Once a step has run `showAfter`, the
// status bar shows "WHAT: N%" and a Cancel button; Cancel, or the runner's end, stops the
// work at its next report of progress (stepProgress), which then throws.
class StepRunner : public QObject {
    Q_OBJECT

  public:
    using Finish = std::function<void()>;
    using Work = std::function<Finish()>;

    explicit StepRunner(QStatusBar* bar);
    // Cancels a running step and waits for its work to stop; its result is dropped.
    ~StepRunner() override;

    // Starts `work`, called `what` in the status bar. Returns false, and does nothing,
    // while another step runs: input given meanwhile never becomes a step of its own.
    bool start(const QString& what, Work work);
    // Whether a step runs: its work, or the publishing of its result that follows.
    bool running() const { return worker_.joinable() || publishing_; }
    // Stops the running step at its next report; the status bar says it was cancelled.
    void cancel();
    // Whether a step runs; if its work does, shows its line and its Cancel at once, however
    // long it has run: the user asked for something else meanwhile, which does not happen.
    // While its result is published, what that says stays.
    bool showIfRunning();

    // How long a step runs before its line shows.
    static std::chrono::milliseconds showAfter;

  signals:
    // A step ended (done, failed or cancelled) and what follows it has run.
    void finished();

  private:
    void showProgress();
    void showLine();
    void end();

    QStatusBar* bar_;
    QPushButton* cancelButton_;
    QTimer ticker_;
    QElapsedTimer running_;
    QString what_;
    QString shown_; // the progress line last shown
    std::thread worker_;
    // Set by the worker, read once it has been joined.
    Finish finish_;
    bool cancelled_ = false; // the work stopped on a cancel
    bool publishing_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> permille_{0};
};

// Thrown by a step's progress report once the step is cancelled.
struct StepCancelled {};
