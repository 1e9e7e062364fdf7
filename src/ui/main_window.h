#pragma once

#include "playback/stream_control.h"
#include "sound_file/loading.h"

#include <QMainWindow>

#include <memory>

class MainWindowForm;
class StepRunner;
struct StatsSummary;

// The one window: it builds its form and answers the user in slots connected by name.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

  private slots:
    void on_actionOpen_triggered();
    void on_actionSave_As_triggered();
    void on_radioButton_removedc_clicked();
    void on_radioButton_normalize_clicked();
    void on_radioButton_amplify_clicked();
    void on_radioButton_reverse_clicked();
    void on_radioButton_echo_clicked();
    void on_radioButton_changespeed_clicked();
    void on_pushButton_open_clicked();
    void on_pushButton_save_clicked();
    void on_pushButton_Play_clicked();
    void on_pushButton_quit_clicked();
    void on_horizontalSlider_speedChange_valueChanged(int value);
    void on_pushButton_apply_clicked();
    void on_verticalSlider_amplify_valueChanged(int value);
    void on_horizontalSlider_echonum_valueChanged(int value);
    void on_horizontalSlider_echodelay_valueChanged(int value);
    void on_horizontalSlider_echodamp_valueChanged(int value);
    void on_horizontalSlider_maxlen_valueChanged(int value);
    void on_horizontalSlider_reps_valueChanged(int value);
    void on_radioButton_randomsnips_clicked();
    void on_pushButton_stop_clicked();

  private:
    // Opens the one output stream, stopped; ends the program when there is no audio
    // device at all.
    void open_dac_stream();
    void close_dac_stream();
    // `works`: its success shows that the stream works (it opened or plays).
    void showStreamOutcome(const StreamControl::Result& result, const QString& failed,
                           bool works = true);
    void showStreamMessage(const QString& message);
    // Shows a file read by Open, with its statistics, and makes it the sound.
    void showOpened(const QString& fileName, wavfx::ReadResult read, const StatsSummary& summary);

    std::unique_ptr<MainWindowForm> form;
    StepRunner* steps;         // Open, Apply and Save As, one at a time, off the GUI thread
    bool failureShown = false; // the stream's last failure is in the status bar
    QString streamMessage;     // what the status bar was last told of the stream
};
