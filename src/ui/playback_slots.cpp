// The window's side of playback: opening the one output stream as the window is
// built, Play, Stop, and closing the stream when the window goes. Errors RtAudio
// raises here are printed, never allowed to end the program.
#include "playback/playback.h"
#include "ui/main_window.h"

#include <cstdlib>
#include <iostream>

namespace {

// Runs an RtAudio operation; an error it raises is printed and the program goes on.
template <class Operation> void printingErrors(Operation operation) {
    try {
        operation();
    } catch (const RtAudioError& error) {
        error.printMessage();
    }
}

} // namespace

void MainWindow::open_dac_stream() {
    if (dac.isStreamOpen())
        return;
    if (dac.getDeviceCount() == 0) {
        std::cout << "\nNo audio devices found!\n" << std::flush;
        std::exit(1);
    }
    dac.showWarnings(true);
    if (rta.device == 0)
        oParams.deviceId = dac.getDefaultOutputDevice();
    try {
        dac.openStream(&oParams, nullptr, RTAUDIO_FLOAT64, rta.sampleRate, &rta.bufferFrames,
                       &rtCallback, nullptr, &options, &errorCallback);
    } catch (const RtAudioError& error) {
        error.printMessage();
        if (dac.isStreamOpen())
            dac.closeStream();
    }
}

void MainWindow::on_pushButton_Play_clicked() {
    playPos = 0;
    printingErrors([] { dac.startStream(); });
}

void MainWindow::on_pushButton_stop_clicked() {
    printingErrors([] {
        if (dac.isStreamRunning())
            dac.stopStream();
    });
}

void MainWindow::close_dac_stream() {
    printingErrors([] {
        if (dac.isStreamOpen())
            dac.closeStream();
    });
}
