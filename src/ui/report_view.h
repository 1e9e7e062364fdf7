#pragma once

class QPlainTextEdit;

// Append the report lines of the file opened last to a text box, one line per call of
// appendPlainText; the box is not cleared.
void displaySF_INFO(QPlainTextEdit* box); // from mysfinfo
void displayStats(QPlainTextEdit* box);   // from vsamps, the samples as read
