#include "ui/report_view.h"

#include "app/state.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"

#include <QPlainTextEdit>

namespace {

void append(QPlainTextEdit* box, const QStringList& lines) {
    for (const QString& line : lines)
        box->appendPlainText(line);
}

} // namespace

void displaySF_INFO(QPlainTextEdit* box) { append(box, sfInfoLines(mysfinfo)); }

// Computes the summary anew on each call, from the shared vsamps.
void displayStats(QPlainTextEdit* box) { displayStats(box, summarize(vsamps)); }

void displayStats(QPlainTextEdit* box, const StatsSummary& summary) {
    append(box, statsLines(summary));
}
