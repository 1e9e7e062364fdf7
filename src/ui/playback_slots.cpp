// The window's side of playback: opening the one output stream as the window is
// built, Play, Stop, and closing the stream when the window goes. The operations run
// through the stream control, which waits for the sound server only so long: past that,
// or when an operation fails, the status bar says so and the window goes on.
#include "app/state.h"
#include "playback/playback.h"
#include "playback/stream_control.h"
#include "ui/main_window.h"

#include <QStatusBar>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// Runs an RtAudio operation; an error it raises is printed and becomes its text.
template <class Operation> std::string printingErrors(Operation operation) {
    try {
        operation();
        return {};
    } catch (const RtAudioError& error) {
        error.printMessage();
        return error.getMessage();
    }
}

std::string openStream() {
    const std::string error = printingErrors(openOutputStream);
    if (!error.empty() && dac && dac->isStreamOpen())
        printingErrors([] { dac->closeStream(); });
    return error;
}

} // namespace

// Tells in the status bar what went wrong with an operation on the stream; once the
// stream opens or plays, what was told of it no longer holds and goes (a message of
// anything else stays).
void MainWindow::showStreamOutcome(const StreamControl::Result& result, const QString& failed,
                                   bool works) {
    if (result.outcome == StreamControl::Outcome::Done && result.failure.empty()) {
        if (works && !streamMessage.isEmpty()) {
            if (statusBar()->currentMessage() == streamMessage)
                statusBar()->clearMessage();
            streamMessage.clear();
        }
        return;
    }
    if (result.outcome == StreamControl::Outcome::Done)
        showStreamMessage(failed.arg(QString::fromStdString(result.failure)));
    else
        showStreamMessage(result.outcome == StreamControl::Outcome::TimedOut
                              ? tr("The sound server does not answer; it was given %1 seconds")
                                    .arg(kStreamBound.count() / 1000.0)
                              : tr("The sound server has still not answered"));
}

void MainWindow::showStreamMessage(const QString& message) {
    streamMessage = message;
    statusBar()->showMessage(message);
}

// The sound server is first asked for its devices, within the bound: one that does not
// answer leaves the window without a stream, which Play opens later.
void MainWindow::open_dac_stream() {
    auto noDevice = std::make_shared<std::atomic<bool>>(false);
    const StreamControl::Result counted = streamControl().run(
        [noDevice] {
            return printingErrors([&] {
                madeDac().showWarnings(true);
                noDevice->store(dac->getDeviceCount() == 0);
            });
        },
        kStreamBound);
    if (counted.outcome == StreamControl::Outcome::Done && noDevice->load()) {
        std::cout << "\nNo audio devices found!\n" << std::flush;
        std::exit(1);
    }
    playSamplesFrom(veffect);
    if (counted.outcome == StreamControl::Outcome::Done && counted.failure.empty())
        showStreamOutcome(streamControl().run(openStream, kStreamBound),
                          tr("Cannot open the sound output: %1"));
    else
        showStreamOutcome(counted, tr("Cannot open the sound output: %1"));

    // A failure met while playing is told where the user looks.
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, [this] {
        if (streamFailed() && !failureShown) {
            failureShown = true;
            showStreamMessage(
                tr("Playback stopped: %1").arg(QString::fromStdString(streamFailure())));
        }
    });
    watch->start(100);
}

void MainWindow::on_pushButton_Play_clicked() {
    playPos = 0;
    failureShown = false;
    showStreamOutcome(streamControl().run(
                          [] {
                              // A failed or never opened stream is opened afresh, with the
                              // settings it was first opened with.
                              if (streamFailed() || !dac || !dac->isStreamOpen()) {
                                  if (dac && dac->isStreamOpen())
                                      printingErrors([] { dac->closeStream(); });
                                  clearStreamFailure();
                                  if (std::string error = openStream(); !error.empty())
                                      return error;
                              }
                              return printingErrors([] { dac->startStream(); });
                          },
                          kStreamBound),
                      tr("Cannot play: %1"));
}

void MainWindow::on_pushButton_stop_clicked() {
    showStreamOutcome(streamControl().run(
                          [] {
                              return printingErrors([] {
                                  if (dac && dac->isStreamRunning())
                                      dac->stopStream();
                              });
                          },
                          kStreamBound),
                      tr("Cannot stop: %1"), false);
}

void MainWindow::close_dac_stream() {
    streamControl().run(
        [] {
            return printingErrors([] {
                if (dac && dac->isStreamOpen())
                    dac->closeStream();
            });
        },
        kStreamBound);
}
