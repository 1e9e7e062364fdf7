// Plays through the real window to the test audio server's null sink and checks what
// reached the device, captured from the sink's monitor.
#include "app/state.h"
#include "effects/effects.h"
#include "playback/playback.h"
#include "playback/stream_control.h"
#include "ui/main_window.h"
#include "ui/step_runner.h"

#include "file_dialog_driver.h"
#include "fixtures.h"
#include "processes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class TestPlaybackEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Records the monitor of the null sink as raw 32-bit floats.
    struct Capture {
        QProcess parec;
        QString file;
        explicit Capture(const QString& path) : file(path) {
            parec.setStandardOutputFile(path);
            parec.start("parec", {"-d", "capture.monitor", "--format=float32le", "--rate=44100",
                                  "--channels=1", "--raw", "--latency-msec=10"});
            QVERIFY(parec.waitForStarted());
            // Recording: the monitor's silence has started to arrive.
            QVERIFY(waitFor([this] { return frames() > 0; }, 10000));
        }
        // The frames recorded so far.
        std::size_t frames() const { return std::size_t(QFileInfo(file).size()) / sizeof(float); }
        // Waits until `more` frames have been recorded after those recorded now: what the
        // device played before now has reached the file.
        void waitForMore(std::size_t more) {
            const std::size_t now = frames();
            QVERIFY(waitFor([&] { return frames() >= now + more; }, 10000));
        }
        std::vector<float> stop() {
            parec.terminate();
            parec.waitForFinished();
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            std::vector<float> samples(bytes.size() / sizeof(float));
            std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
            return samples;
        }
    };

    static bool waitForStreamToStop(int ms) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (!dac->isStreamRunning())
                return true;
            QTest::qWait(20);
        }
        return !dac->isStreamRunning();
    }

    // A PulseAudio server of this test's own, which it may kill, stop and start again;
    // the window reaches it through PULSE_SERVER while it lives.
    struct PrivateServer {
        QString dir;
        QByteArray previous = qgetenv("PULSE_SERVER");
        explicit PrivateServer(const QString& path) : dir(path) {
            start();
            qputenv("PULSE_SERVER", ("unix:" + dir + "/native").toUtf8());
        }
        ~PrivateServer() {
            signal(SIGCONT);
            QProcess::execute(WAVFX_AUDIO_SCRIPT, {"stop", dir});
            qputenv("PULSE_SERVER", previous);
        }
        void start() { QCOMPARE(QProcess::execute(WAVFX_AUDIO_SCRIPT, {"start", dir}), 0); }
        pid_t pid() const {
            QFile pidFile(dir + "/pulse/pid");
            return pidFile.open(QIODevice::ReadOnly)
                       ? pid_t(pidFile.readAll().trimmed().toLongLong())
                       : 0;
        }
        void signal(int number) {
            if (const pid_t server = pid(); server > 0)
                ::kill(server, number);
        }
        void killNow() {
            const pid_t server = pid();
            QVERIFY(server > 0);
            ::kill(server, SIGKILL);
            QVERIFY(processes::waitForEnd(server, std::chrono::seconds(10)));
        }
    };

    // What this process writes to standard output and error meanwhile, kept in a file.
    struct CapturedOutput {
        int fd;
        int saved;
        QString path;
        CapturedOutput(int which, const QString& file) : fd(which), path(file) {
            std::fflush(nullptr);
            saved = ::dup(fd);
            const int out =
                ::open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, fd);
            ::close(out);
        }
        int lines() {
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll().count('\n');
        }
        ~CapturedOutput() {
            std::fflush(nullptr);
            ::dup2(saved, fd);
            ::close(saved);
        }
    };

    static bool waitFor(const std::function<bool()>& condition, int ms) {
        for (int waited = 0; waited < ms; waited += 20) {
            if (condition())
                return true;
            QTest::qWait(20);
        }
        return condition();
    }

    // A sound of distinct values, each exact as a 32-bit float, so that a capture shows
    // where in the sound each buffer came from.
    QString ramp(std::vector<double>& x, std::size_t seconds) {
        x.resize(44100 * seconds);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.125 + double(i % 1000000) / 8388608.0;
        const QString path = dir.filePath(QString("44100-1-double-ramp-%1s.wav").arg(seconds));
        fixtures::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, x);
        return path;
    }

    // Waits until the window's step (Open, Apply) has ended and its result shows.
    static void settle(MainWindow& window) {
        const auto* steps = window.findChild<StepRunner*>("stepRunner");
        QVERIFY(QTest::qWaitFor([&] { return !steps->running(); }, 60000));
    }
    static void openThroughButton(MainWindow& window, const QString& path) {
        answerNextFileDialog(path);
        window.findChild<QPushButton*>("pushButton_open")->click();
        settle(window);
    }

    // Where the sound starts in a capture: its first sample that is not silence.
    static std::size_t firstSound(const std::vector<float>& heard) {
        std::size_t start = 0;
        while (start < heard.size() && heard[start] == 0.0f)
            ++start;
        return start;
    }

  private slots:
    void playsEverySampleOfTheProcessedSoundThenStops() {
        // 1000 samples: not a whole number of buffers, none of them zero.
        std::vector<double> x;
        for (int i = 0; i < 1000; ++i)
            x.push_back((i % 2 ? -1.0 : 1.0) * (1 + i % 97) / 128.0);
        const QString path = dir.filePath("44100-1-double.wav");
        QVERIFY(fixtures::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100,
                                     x));

        MainWindow window;
        QVERIFY(dac->isStreamOpen());
        QVERIFY(!dac->isStreamRunning());
        openThroughButton(window, path);
        window.findChild<QRadioButton*>("radioButton_reverse")->click();
        window.findChild<QPushButton*>("pushButton_apply")->click();
        settle(window);
        const Samples expected = reverse(vsamps);
        QCOMPARE(veffect.current().size(), 1000u);

        Capture capture(dir.filePath("capture.raw"));
        window.findChild<QPushButton*>("pushButton_Play")->click();
        QVERIFY2(waitForStreamToStop(10000), "the stream did not stop by itself");
        capture.waitForMore(4096);
        const std::vector<float> heard = capture.stop();

        const std::size_t start = firstSound(heard);
        QVERIFY2(start + 1000 + 2048 <= heard.size(), "too little was captured");
        // Exactly the processed values as 32-bit floats, then nothing but silence.
        for (std::size_t i = 0; i < 1000; ++i)
            QVERIFY2(heard[start + i] == float(expected[i]),
                     qPrintable(QString("sample %1").arg(i)));
        for (std::size_t i = start + 1000; i < heard.size(); ++i)
            QVERIFY2(heard[i] == 0.0f, qPrintable(QString("after the end: %1").arg(i - start)));
    }

    void stopEndsPlaybackEarlyAndPlayStartsAgainFromTheFirstSample() {
        std::vector<double> x;
        const QString path = ramp(x, 5);
        MainWindow window;
        openThroughButton(window, path);

        auto* play = window.findChild<QPushButton*>("pushButton_Play");
        auto* stop = window.findChild<QPushButton*>("pushButton_stop");
        Capture capture(dir.filePath("capture-restart.raw"));
        play->click();
        QVERIFY(waitFor([] { return playPos.load() >= 4096; }, 10000));
        QVERIFY(dac->isStreamRunning());
        const std::uint64_t reached = playPos.load();
        QVERIFY(reached > 0 && reached < x.size());
        stop->click();
        QVERIFY(!dac->isStreamRunning());

        play->click();
        QVERIFY(waitFor([] { return playPos.load() >= 4096; }, 10000));
        QVERIFY(dac->isStreamRunning());
        stop->click();
        stop->click(); // when nothing plays, nothing happens
        QVERIFY(!dac->isStreamRunning());
        capture.waitForMore(4096);
        const std::vector<float> heard = capture.stop();

        // The first sample is heard twice, each time followed by the samples after it:
        // the second Play started again rather than going on where Stop left off.
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i + 100 < heard.size(); ++i)
            if (heard[i] == float(x[0]))
                starts.push_back(i);
        QCOMPARE(starts.size(), std::size_t(2));
        for (const std::size_t at : starts)
            for (std::size_t i = 0; i < 100; ++i)
                QVERIFY2(heard[at + i] == float(x[i]), qPrintable(QString("sample %1").arg(i)));
    }

    // The server dies while a sound plays: the stream ends at its first error, with one
    // message, the window says so and idles; once the server is back, Play plays the
    // sound from its first sample on a stream opened afresh.
    void aServerThatDiesStopsPlaybackAndPlayStartsAgainOnceItIsBack() {
        PrivateServer server(dir.filePath("dying-server"));
        std::vector<double> x;
        const QString path = ramp(x, 60);
        MainWindow window;
        QVERIFY(dac->isStreamOpen());
        openThroughButton(window, path);
        auto* play = window.findChild<QPushButton*>("pushButton_Play");
        QString measured;
        {
            CapturedOutput out(STDOUT_FILENO, dir.filePath("dying-stdout.txt"));
            CapturedOutput err(STDERR_FILENO, dir.filePath("dying-stderr.txt"));
            play->click();
            QVERIFY(waitFor([] { return playPos.load() > 0; }, 10000));
            server.killNow();
            QVERIFY(waitFor(
                [&] {
                    return window.statusBar()->currentMessage().startsWith("Playback stopped: ");
                },
                10000));
            // The failed stream ends: nothing plays and nothing is called any more.
            QVERIFY(waitForStreamToStop(10000));
            const int outLines = out.lines(), errLines = err.lines();
            measured = QString("after the server died: %1 lines on stdout, %2 on stderr")
                           .arg(outLines)
                           .arg(errLines);
            QVERIFY2(outLines <= 5, qPrintable(QString::number(outLines)));
            QVERIFY2(errLines <= 10, qPrintable(QString::number(errLines)));
        }

        qInfo("%s", qPrintable(measured));
        server.start();
        Capture capture(dir.filePath("capture-after-restart.raw"));
        play->click();
        QVERIFY(waitFor([] { return playPos.load() >= 4096; }, 10000));
        // It plays again: what the status bar said of the failure no longer holds.
        QCOMPARE(window.statusBar()->currentMessage(), QString());
        window.findChild<QPushButton*>("pushButton_stop")->click();
        capture.waitForMore(4096);
        const std::vector<float> heard = capture.stop();
        const std::size_t start = firstSound(heard);
        QVERIFY2(start + 100 <= heard.size(), "nothing was heard after the server came back");
        for (std::size_t i = 0; i < 100; ++i)
            QVERIFY2(heard[start + i] == float(x[i]), qPrintable(QString("sample %1").arg(i)));
    }

    // The server stalls: Stop and closing the window wait for it no longer than the bound,
    // and the window says so.
    void aStalledServerHoldsNeitherStopNorQuit() {
        PrivateServer server(dir.filePath("stalled-server"));
        std::vector<double> x;
        const QString path = ramp(x, 60);
        {
            MainWindow window;
            openThroughButton(window, path);
            window.findChild<QPushButton*>("pushButton_Play")->click();
            QVERIFY(waitFor([] { return playPos.load() > 0; }, 10000));
            server.signal(SIGSTOP);
            QElapsedTimer timer;
            timer.start();
            window.findChild<QPushButton*>("pushButton_stop")->click();
            qInfo("Stop on a stopped server returned after %lld ms", timer.elapsed());
            // Two seconds, and a margin for a machine loaded by other tests.
            QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(window.statusBar()->currentMessage().startsWith(
                "The sound server does not answer"));
            timer.restart();
            window.findChild<QPushButton*>("pushButton_Play")->click();
            QVERIFY(timer.elapsed() < 5000);
            QVERIFY(window.statusBar()->currentMessage().startsWith("The sound server"));
            timer.restart();
        }
        QVERIFY(streamControl().stuck());
        server.signal(SIGCONT);
        QVERIFY(waitFor([] { return !streamControl().stuck(); }, 10000));
        // What the stalled operations left is closed before the next test.
        streamControl().run(
            [] {
                if (dac->isStreamOpen())
                    dac->closeStream();
                return std::string();
            },
            kStreamBound);
    }

    void cleanup() {
        vsamps.clear();
        veffect.publish(Samples());
    }
};

QTEST_MAIN(TestPlaybackEndToEnd)
#include "test_end_to_end.moc"
