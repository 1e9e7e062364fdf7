#pragma once

class QPlainTextEdit;
struct StatsSummary;

// Append the report lines of the file opened last to a text box, one line per call of
// appendPlainText; the box is not cleared.
void displaySF_INFO(QPlainTextEdit* box); // from mysfinfo
void displayStats(QPlainTextEdit* box);   // from vsamps, the samples as read
// The same from their summary, already taken.
void displayStats(QPlainTextEdit* box, const StatsSummary& summary);
