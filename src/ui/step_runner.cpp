#include "ui/step_runner.h"

#include "app/state.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>

#include <exception>

std::chrono::milliseconds StepRunner::showAfter{1000};

StepRunner::StepRunner(QStatusBar* bar) : QObject(bar), bar_(bar) {
    setObjectName(QStringLiteral("stepRunner"));
    cancelButton_ = new QPushButton(tr("Cancel"), bar);
    cancelButton_->setObjectName(QStringLiteral("pushButton_cancelStep"));
    cancelButton_->hide();
    bar_->addPermanentWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &StepRunner::cancel);
    ticker_.setInterval(100);
    connect(&ticker_, &QTimer::timeout, this, &StepRunner::showProgress);
}

StepRunner::~StepRunner() {
    stopping_ = true;
    if (!worker_.joinable())
        return;
    worker_.join();
    stepProgress = nullptr;
    QApplication::restoreOverrideCursor();
}

bool StepRunner::start(const QString& what, Work work) {
    if (running())
        return false;
    what_ = what;
    shown_.clear();
    cancelled_ = false;
    finish_ = nullptr;
    stopping_ = false;
    permille_ = 0;
    // Set before the worker starts and left alone until it has ended.
    stepProgress = [this](double part) {
        if (stopping_.load(std::memory_order_relaxed))
            throw StepCancelled{};
        permille_.store(int(part * 1000.0), std::memory_order_relaxed);
    };
    running_.start();
    ticker_.start();
    showProgress();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    worker_ = std::thread([this, work = std::move(work)] {
        try {
            finish_ = work();
        } catch (const StepCancelled&) {
            cancelled_ = true;
        } catch (const std::exception& error) {
            // A failure the step did not foresee still ends it, and is said.
            const QString why = QString::fromLocal8Bit(error.what());
            finish_ = [this, why] { bar_->showMessage(tr("%1: failed: %2").arg(what_, why)); };
        }
        // Read by end() once it has joined this thread. Queued to the GUI thread, and
        // dropped if the runner is gone by then.
        QMetaObject::invokeMethod(this, &StepRunner::end, Qt::QueuedConnection);
    });
    return true;
}

void StepRunner::cancel() {
    if (running())
        stopping_ = true;
}

bool StepRunner::showIfRunning() {
    if (worker_.joinable())
        showLine();
    return running();
}

void StepRunner::showProgress() {
    if (running_.elapsed() >= showAfter.count() || !shown_.isEmpty())
        showLine();
}

void StepRunner::showLine() {
    shown_ = QStringLiteral("%1: %2%").arg(what_).arg(permille_.load() / 10);
    cancelButton_->show();
    bar_->showMessage(shown_);
}

void StepRunner::end() {
    worker_.join();
    stepProgress = nullptr;
    running_.invalidate();
    ticker_.stop();
    cancelButton_->hide();
    // A message the step left in the progress line's place stays.
    if (!shown_.isEmpty() && bar_->currentMessage() == shown_)
        bar_->clearMessage();
    const Finish finish = std::move(finish_);
    finish_ = nullptr;
    publishing_ = true;
    if (cancelled_)
        bar_->showMessage(tr("%1: cancelled").arg(what_));
    else if (finish)
        finish();
    // Clicks given while the result was published wait in the event queue: they came
    // during the step, and are taken now, while it still runs, so that they start nothing.
    QCoreApplication::processEvents();
    publishing_ = false;
    QApplication::restoreOverrideCursor();
    emit finished();
}
