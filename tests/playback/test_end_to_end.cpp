// Plays through the real window to the test audio server's null sink and checks what
// reached the device, captured from the sink's monitor.
#include "app/state.h"
#include "effects/effects.h"
#include "playback/playback.h"
#include "ui/main_window.h"

#include "file_dialog_driver.h"
#include "fixtures.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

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
            QTest::qWait(500);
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
            if (!dac.isStreamRunning())
                return true;
            QTest::qWait(20);
        }
        return !dac.isStreamRunning();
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
        QVERIFY(dac.isStreamOpen());
        QVERIFY(!dac.isStreamRunning());
        answerNextFileDialog(path);
        window.findChild<QPushButton*>("pushButton_open")->click();
        window.findChild<QRadioButton*>("radioButton_reverse")->click();
        window.findChild<QPushButton*>("pushButton_apply")->click();
        const Samples expected = reverse(vsamps);
        QCOMPARE(veffect.current().size(), 1000u);

        Capture capture(dir.filePath("capture.raw"));
        window.findChild<QPushButton*>("pushButton_Play")->click();
        QVERIFY2(waitForStreamToStop(10000), "the stream did not stop by itself");
        QTest::qWait(300);
        const std::vector<float> heard = capture.stop();

        std::size_t start = 0;
        while (start < heard.size() && heard[start] == 0.0f)
            ++start;
        QVERIFY2(start + 1000 + 2048 <= heard.size(), "too little was captured");
        // Exactly the processed values as 32-bit floats, then nothing but silence.
        for (std::size_t i = 0; i < 1000; ++i)
            QVERIFY2(heard[start + i] == float(expected[i]),
                     qPrintable(QString("sample %1").arg(i)));
        for (std::size_t i = start + 1000; i < heard.size(); ++i)
            QVERIFY2(heard[i] == 0.0f, qPrintable(QString("after the end: %1").arg(i - start)));
    }

    void stopEndsPlaybackEarlyAndPlayStartsAgainFromTheFirstSample() {
        // Every sample distinct and exact as a 32-bit float, so that the capture shows
        // where in the sound each buffer came from.
        std::vector<double> x(44100 * 5);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.125 + double(i) / 1048576.0;
        const QString path = dir.filePath("44100-1-double-ramp.wav");
        QVERIFY(fixtures::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100,
                                     x));
        MainWindow window;
        answerNextFileDialog(path);
        window.findChild<QPushButton*>("pushButton_open")->click();

        auto* play = window.findChild<QPushButton*>("pushButton_Play");
        auto* stop = window.findChild<QPushButton*>("pushButton_stop");
        Capture capture(dir.filePath("capture-restart.raw"));
        play->click();
        QTest::qWait(300);
        QVERIFY(dac.isStreamRunning());
        const std::uint64_t reached = playPos.load();
        QVERIFY(reached > 0 && reached < x.size());
        stop->click();
        QVERIFY(!dac.isStreamRunning());

        play->click();
        QTest::qWait(300);
        QVERIFY(dac.isStreamRunning());
        stop->click();
        stop->click(); // when nothing plays, nothing happens
        QVERIFY(!dac.isStreamRunning());
        QTest::qWait(300);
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

    void cleanup() {
        vsamps.clear();
        veffect.publish(Samples());
    }
};

QTEST_MAIN(TestPlaybackEndToEnd)
#include "test_end_to_end.moc"
