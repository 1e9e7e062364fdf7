#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs wavfx-cli, or a shell pipeline around it, as a user would, and keeps what it
// said and its exit status (-1 when it did not exit normally).
namespace cli_runner {

struct Outcome {
    int status;
    QString out;
    QString err;
};

inline Outcome run(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    process.setProcessEnvironment(env);
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline Outcome cli(const QStringList& args) { return run(WAVFX_CLI, args); }

// A bash command line, with the program as $0 and `args` as $1, $2 ...
inline Outcome shell(const QString& script, const QStringList& args = {}) {
    return run("bash", QStringList{"-c", script, WAVFX_CLI} + args);
}

inline QStringList lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

} // namespace cli_runner
