#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// What a file dialog showed the user.
struct FileDialogSeen {
    QString caption;
    QStringList filters;
    QString directory;
};

// A user saving over an existing file confirms the replacement.
inline void confirmReplaceIfAsked(int triesLeft) {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        return;
    }
    if (triesLeft > 0 && QApplication::activeModalWidget())
        QTimer::singleShot(10, [triesLeft] { confirmReplaceIfAsked(triesLeft - 1); });
}

// Answers the file dialog once it is open: fills in its name field and presses Enter,
// or presses Escape when the name is empty. The name is filled in rather than typed,
// so that the completer's popup cannot take the Enter key.
inline void answerFileDialogWhenOpen(const QString& fileName, FileDialogSeen* seen) {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        QTimer::singleShot(10, [fileName, seen] { answerFileDialogWhenOpen(fileName, seen); });
        return;
    }
    if (seen)
        *seen = {dialog->windowTitle(), dialog->nameFilters(), dialog->directory().absolutePath()};
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (fileName.isEmpty() || !name) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        return;
    }
    name->setFocus();
    name->setText(fileName);
    // Return runs the dialog's accept, which may ask about replacing in a nested loop.
    QTimer::singleShot(10, [] { confirmReplaceIfAsked(100); });
    QTest::keyClick(name, Qt::Key_Return);
}

// Arranges for the next modal file dialog to be answered as a user would.
inline void answerNextFileDialog(const QString& fileName, FileDialogSeen* seen = nullptr) {
    QTimer::singleShot(0, [fileName, seen] { answerFileDialogWhenOpen(fileName, seen); });
}
