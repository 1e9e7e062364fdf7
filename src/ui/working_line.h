#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>

class QStatusBar;

// The status bar's word on a step that may take a while (Open, Apply, Save As): once it
// has run `showAfter`, "WHAT: N%", at most ten times a second, with the window repainted
// and its timers run meanwhile; the user's input waits until the step ends. It is told
// through stepProgress, which it takes for its lifetime.
class WorkingLine {
  public:
    WorkingLine(QStatusBar* bar, const QString& what);
    ~WorkingLine();
    WorkingLine(const WorkingLine&) = delete;
    WorkingLine& operator=(const WorkingLine&) = delete;

    // How long a step runs before the line shows.
    static std::chrono::milliseconds showAfter;

  private:
    void tell(double part);

    QStatusBar* bar_;
    QString what_;
    QString shown_;
    QElapsedTimer running_;
    qint64 lastShown_ = -1;
};
