/*
 * Turns the fractions a step reports through stepProgress into throttled status bar messages; the
 * clock starts at construction.
 */
#include "ui/working_line.h"

#include "app/state.h"

#include <QCoreApplication>
#include <QStatusBar>

std::chrono::milliseconds WorkingLine::showAfter{1000};

WorkingLine::WorkingLine(QStatusBar* bar, const QString& what) : bar_(bar), what_(what) {
    running_.start();
    stepProgress = [this](double part) { tell(part); };
}

WorkingLine::~WorkingLine() {
    // The callback holds this object's address, so it must not outlive it.
    stepProgress = nullptr;
    // A message the step left in its place stays.
    if (!shown_.isEmpty() && bar_->currentMessage() == shown_)
        bar_->clearMessage();
}

void WorkingLine::tell(double part) {
    const qint64 now = running_.elapsed();
    // With lastShown_ at 1200 ms, a report at 1290 is dropped and one at 1300 is shown.
    if (now < showAfter.count() || (lastShown_ >= 0 && now - lastShown_ < 100))
        return;
    lastShown_ = now;
    shown_ = QStringLiteral("%1: %2%").arg(what_).arg(int(part * 100.0));
    bar_->showMessage(shown_);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
