#include "app/state.h"
#include "playback/playback.h"
#include "sound_file/loading.h"
#include "sound_file/saving.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"
#include "ui/main_window.h"
#include "ui/step_runner.h"

#include "effect_parameters.h"
#include "file_dialog_driver.h"
#include "fixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using fixtures::values;

// How many times slower than the optimised build this one may take its steps: the
// sanitizer build checks the memory, the optimised build the time.
constexpr int kSlower = WAVFX_SLOWER;

class TestMainWindow : public QObject {
    Q_OBJECT

  private:
    // Made anew before each test and each table row. Pointers from get() die with it, so they must
    // not be kept from one test to the next.
    std::unique_ptr<MainWindow> window;
    // Shared by the whole run and removed with its contents at the end. Files stay from test to
    // test, so a test either picks a name of its own or removes what it made.
    QTemporaryDir dir;
    QString sound;     // a 44100 Hz mono 16-bit file with a few known samples
    QString longSound; // long enough for Random snips to fit

    // Searches all descendants of the window by object name and type. A missing or wrongly typed
    // object ends the whole run through qFatal, which is why callers use the result without a null
    // check.
    template <class T = QWidget> T* get(const char* name) {
        auto* object = window->findChild<T*>(QString::fromLatin1(name));
        if (!object)
            qFatal("no widget %s", name);
        return object;
    }
    QString text(const char* label) { return get<QLabel>(label)->text(); }
    // An empty box gives a list of one empty string, not an empty list, since split() keeps empty
    // parts.
    QStringList lines(const char* box) {
        return get<QPlainTextEdit>(box)->toPlainText().split('\n');
    }
    // Looked up at each call, as the runner belongs to the window of the current test.
    StepRunner* steps() { return get<StepRunner>("stepRunner"); }
    // Waits until the step that runs, if any, has ended and what follows it has run.
    void settle() {
        // qWaitFor keeps the event loop turning, which the step needs to report its end. The two
        // minutes are only a bound for slow builds. A failure here is recorded but returns from
        // settle() alone, so the calling test goes on.
        QVERIFY(QTest::qWaitFor([&] { return !steps()->running(); }, 120000));
    }
    // The answer is armed before the click that brings up the dialog. An empty name plays a user
    // who cancels. On return the step has ended, so the globals and the status bar can be checked
    // at once.
    void openThroughButton(const QString& name) {
        answerNextFileDialog(name);
        get<QPushButton>("pushButton_open")->click();
        settle();
    }
    // Once this returns the save has ended, so the target can be read back straight away.
    void saveThroughButton(const QString& name) {
        answerNextFileDialog(name);
        get<QPushButton>("pushButton_save")->click();
        settle();
    }
    // Runs the effect of whichever page is current, so the caller picks a radio button and sets
    // the controls first.
    void apply() {
        get<QPushButton>("pushButton_apply")->click();
        settle();
    }

  private slots:
    // Runs once, before the first test, and makes the two sounds that the tests share and must
    // leave unchanged.
    void initTestCase() {
        QVERIFY(dir.isValid());
        sound = dir.filePath("44100-1-16.wav");
        // Tests rely on there being eight frames, but not on these exact values: expected samples
        // are taken from the file read back, so rounding to 16 bits does not matter.
        const std::vector<double> x = {0.5, -0.25, 0.75, -1.0, 0.125, 0.0, 0.25, -0.5};
        QVERIFY(fixtures::writeSound(sound.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1,
                                     44100, x));
        // 20000 frames are about 0.45 s at 44100 Hz. The noise has a fixed seed, so the sound is
        // the same in every run.
        longSound = dir.filePath("44100-1-float-long.wav");
        QVERIFY(fixtures::writeSound(longSound.toStdString(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1,
                                     44100, values(fixtures::noise(20000))));
    }

    void init() { window = std::make_unique<MainWindow>(); }

    // The window goes first, as destroying it ends a step that still runs, and nothing of that
    // step should meet globals that are being reset.
    void cleanup() {
        window.reset();
        vsamps.clear();
        veffect.publish(Samples());
        mysfinfo = SF_INFO{};
        // Moving a slider changes parameters that outlive the window, such as echo_num and
        // changeSpeed_rate. Without this a test would start from the settings of the one before
        // it.
        fixtures::restoreStartingParameters();
    }

    // Each row is named after the object it describes, since widgetTree() uses the row's name to
    // find the widget. Positions are relative to the parent given in the row, and the last column
    // is empty for widgets that have no text of their own.
    void widgetTree_data() {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // Streams the fields in the order the columns were added; the two orders have to stay the
        // same.
        auto row = [](const char* name, const char* cls, const char* parent, QRect g,
                      const char* t) { QTest::newRow(name) << cls << parent << g << t; };
        row("plainTextEdit_sfinfo", "QPlainTextEdit", "centralwidget", {30, 20, 361, 241}, "");
        row("plainTextEdit_stats", "QPlainTextEdit", "centralwidget", {410, 20, 361, 241}, "");
        row("label_sfinfo", "QLabel", "centralwidget", {30, 0, 59, 16}, "SF_INFO");
        row("label_stats", "QLabel", "centralwidget", {410, 0, 59, 16}, "Stats");
        row("label_filename", "QLabel", "centralwidget", {90, 270, 641, 20}, "filename");
        row("groupBox", "QGroupBox", "centralwidget", {20, 280, 211, 261}, "Effects");
        row("stackedWidget", "QStackedWidget", "centralwidget", {240, 300, 421, 241}, "");
        row("pushButton_quit", "QPushButton", "centralwidget", {670, 500, 113, 32}, "Quit");
        row("pushButton_open", "QPushButton", "centralwidget", {670, 300, 113, 32}, "Open");
        row("pushButton_Play", "QPushButton", "centralwidget", {670, 420, 113, 32}, "Play");
        row("pushButton_save", "QPushButton", "centralwidget", {670, 380, 113, 32}, "Save");
        row("pushButton_apply", "QPushButton", "centralwidget", {670, 340, 113, 32}, "Apply");
        row("pushButton_stop", "QPushButton", "centralwidget", {670, 460, 113, 32}, "Stop");
        row("radioButton_removedc", "QRadioButton", "groupBox", {20, 40, 100, 20}, "Remove DC");
        row("radioButton_normalize", "QRadioButton", "groupBox", {20, 70, 100, 20}, "Normalize");
        row("radioButton_reverse", "QRadioButton", "groupBox", {20, 130, 100, 20}, "Reverse");
        row("radioButton_echo", "QRadioButton", "groupBox", {20, 160, 100, 20}, "Echo");
        row("radioButton_changespeed", "QRadioButton", "groupBox", {20, 190, 121, 20},
            "Change speed");
        row("radioButton_amplify", "QRadioButton", "groupBox", {20, 100, 100, 20}, "Amplify");
        row("radioButton_randomsnips", "QRadioButton", "groupBox", {20, 220, 131, 20},
            "Random snips");
        row("label_9", "QLabel", "removedc", {10, 10, 91, 16}, "Remove DC");
        row("label_dBnormalize", "QLabel", "normalize", {240, 110, 59, 22}, "dB");
        row("doubleSpinBox_normalize", "QDoubleSpinBox", "normalize", {131, 110, 91, 22}, "");
        row("label", "QLabel", "normalize", {20, 110, 101, 22}, "Normalize to:");
        row("label_10", "QLabel", "normalize", {10, 10, 71, 16}, "Normalize");
        row("verticalSlider_amplify", "QSlider", "amplify", {160, 20, 22, 201}, "");
        row("label_11", "QLabel", "amplify", {10, 10, 59, 16}, "Amplify");
        row("label_12", "QLabel", "amplify", {120, 20, 31, 16}, "1.0");
        row("label_13", "QLabel", "amplify", {120, 200, 31, 16}, "0.0");
        row("doubleSpinBox_amplify", "QDoubleSpinBox", "amplify", {190, 110, 62, 22}, "");
        row("label_14", "QLabel", "reverse", {10, 10, 59, 16}, "Reverse");
        row("horizontalSlider_echonum", "QSlider", "echo", {20, 60, 321, 22}, "");
        row("horizontalSlider_echodamp", "QSlider", "echo", {20, 190, 321, 22}, "");
        row("label_echonum", "QLabel", "echo", {30, 40, 121, 16}, "Number of echos");
        row("horizontalSlider_echodelay", "QSlider", "echo", {20, 130, 321, 22}, "");
        row("label_echodelay", "QLabel", "echo", {30, 110, 121, 16}, "Delay milliseconds");
        row("label_echodamp", "QLabel", "echo", {30, 170, 201, 16},
            "Amplitude damping reduction %");
        row("label_15", "QLabel", "echo", {10, 10, 59, 16}, "Echo");
        // The value labels of the echo and speed pages hold this text until a slider moves or a
        // preset is chosen; echoPresets() shows the first one changing to 4.
        row("label_echonumval", "QLabel", "echo", {350, 60, 59, 16}, "TextLabel");
        row("label_echodelayval", "QLabel", "echo", {350, 130, 59, 16}, "TextLabel");
        row("label_echodampval", "QLabel", "echo", {350, 190, 59, 16}, "TextLabel");
        row("horizontalSlider_speedChange", "QSlider", "changespeed", {20, 120, 291, 22}, "");
        row("label_5", "QLabel", "changespeed", {20, 100, 59, 16}, "Slow");
        row("label_6", "QLabel", "changespeed", {250, 100, 59, 16}, "Fast");
        row("label_16", "QLabel", "changespeed", {10, 10, 111, 16}, "Change speed");
        row("label_speedVal", "QLabel", "changespeed", {90, 90, 59, 16}, "TextLabel");
        row("label_7", "QLabel", "page", {10, 10, 111, 16}, "Random Snips");
        row("horizontalSlider_maxlen", "QSlider", "page", {90, 70, 281, 22}, "");
        row("horizontalSlider_reps", "QSlider", "page", {90, 140, 281, 22}, "");
        row("label_maxlenvalue", "QLabel", "page", {380, 70, 31, 16}, "400");
        row("label_repsvalue", "QLabel", "page", {380, 140, 31, 16}, "15");
        row("label_maxlen", "QLabel", "page", {10, 70, 81, 20}, "Max Length");
        row("label_reps", "QLabel", "page", {10, 140, 71, 16}, "Snip Reps");
        row("label_seconds", "QLabel", "page", {160, 200, 59, 16}, "Seconds:");
        row("label_secondsval", "QLabel", "page", {230, 200, 59, 16}, "TextLabel");
        row("menubar", "QMenuBar", "MainWindow", {0, 0, 800, 22}, "");
    }

    // Checks one row of the table: the class, the parent, the place and the text of the widget.
    void widgetTree() {
        QFETCH(QString, className);
        QFETCH(QString, parentName);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // The row's name doubles as the object name, so a misspelt row ends the run in get()
        // instead of failing alone.
        QWidget* widget = get(QTest::currentDataTag());
        QCOMPARE(QString(widget->metaObject()->className()), className);
        QCOMPARE(widget->parent()->objectName(), parentName);
        QCOMPARE(widget->geometry(), geometry);
        // Stays null for sliders, spin boxes, text boxes and the like. A null QString equals an
        // empty one, so those rows match their "".
        QString shown;
        // Labels, buttons and group boxes keep their text in different properties. The radio
        // buttons come under QAbstractButton together with the push buttons.
        if (auto* l = qobject_cast<QLabel*>(widget))
            shown = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(widget))
            shown = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            shown = g->title();
        QCOMPARE(shown, text);
    }

    void windowFrameMenuAndPages() {
        QCOMPARE(window->objectName(), QString("MainWindow"));
        QCOMPARE(window->windowTitle(), QString("MainWindow"));
        QCOMPARE(window->size(), QSize(800, 600));
        QCOMPARE(window->centralWidget(), get("centralwidget"));
        QCOMPARE(window->statusBar(), get<QStatusBar>("statusbar"));
        auto* stacked = get<QStackedWidget>("stackedWidget");
        QCOMPARE(stacked->frameShape(), QFrame::StyledPanel);
        const QStringList pages = {"removedc", "normalize",   "amplify", "reverse",
                                   "echo",     "changespeed", "page"};
        QCOMPARE(stacked->count(), pages.size());
        // The window's pages are the first effects of the list, in its order.
        QVERIFY(effectHandlers().size() >= std::size_t(stacked->count()));
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(stacked->widget(i)->objectName(), pages[i]);

        auto* menubar = get<QMenuBar>("menubar");
        auto* menu = get<QMenu>("menuFile");
        QCOMPARE(menu->title(), QString("File"));
        QCOMPARE(menubar->actions(), QList<QAction*>{menu->menuAction()});
        QCOMPARE(menu->actions(), (QList<QAction*>{window->findChild<QAction*>("actionOpen"),
                                                   window->findChild<QAction*>("actionSave_As")}));
        QCOMPARE(menu->actions()[0]->text(), QString("Open..."));
        QCOMPARE(menu->actions()[1]->text(), QString("Save As..."));
        for (QAction* action : menu->actions()) {
            QCOMPARE(action->parent(), window.get());
            QVERIFY(action->shortcut().isEmpty());
        }

        // Creation order shows in the order of children.
        QStringList radios;
        for (QObject* child : get("groupBox")->children())
            radios << child->objectName();
        QCOMPARE(radios,
                 (QStringList{"radioButton_removedc", "radioButton_normalize",
                              "radioButton_reverse", "radioButton_echo", "radioButton_changespeed",
                              "radioButton_amplify", "radioButton_randomsnips"}));
        QStringList central;
        for (QObject* child : get("centralwidget")->children())
            central << child->objectName();
        QCOMPARE(central,
                 (QStringList{"plainTextEdit_sfinfo", "plainTextEdit_stats", "label_sfinfo",
                              "label_stats", "label_filename", "groupBox", "stackedWidget",
                              "pushButton_quit", "pushButton_open", "pushButton_Play",
                              "pushButton_save", "pushButton_apply", "pushButton_stop"}));
        QCOMPARE(get<QLabel>("label_filename")->alignment(), Qt::AlignCenter);
        QCOMPARE(get<QLabel>("label_6")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(get<QLabel>("label_echodampval")->alignment(), Qt::AlignCenter);
    }

    // All columns are doubles so that spin boxes and sliders can share one table. The sliders'
    // whole numbers convert without loss.
    void controlRanges_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::newRow("doubleSpinBox_normalize") << -48.0 << 0.0 << 0.0 << 1.0;
        QTest::newRow("doubleSpinBox_amplify") << 0.0 << 1.0 << 0.5 << 0.01;
        // The slider counts in hundredths of the spin box above: its 50 is the box's 0.5, and its
        // 100 the box's 1.0.
        QTest::newRow("verticalSlider_amplify") << 0.0 << 100.0 << 50.0 << 10.0;
        QTest::newRow("horizontalSlider_echonum") << 1.0 << 4.0 << 1.0 << 1.0;
        QTest::newRow("horizontalSlider_echodelay") << 0.0 << 1000.0 << 0.0 << 10.0;
        QTest::newRow("horizontalSlider_echodamp") << 0.0 << 100.0 << 0.0 << 10.0;
        // In tenths of the speed: 10 is the unchanged speed 1.0, 30 is three times as fast, and 0
        // leaves nothing of the sound.
        QTest::newRow("horizontalSlider_speedChange") << 0.0 << 30.0 << 10.0 << 10.0;
        QTest::newRow("horizontalSlider_maxlen") << 50.0 << 650.0 << 400.0 << 10.0;
        QTest::newRow("horizontalSlider_reps") << 1.0 << 50.0 << 15.0 << 10.0;
    }

    // Step is the spin box's single step or the slider's page step.
    void controlRanges() {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(double, step);
        QWidget* widget = get(QTest::currentDataTag());
        // The cast decides which properties the row's numbers are compared with, as the two kinds
        // of control share no base class that has a range.
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(widget)) {
            QCOMPARE(spin->minimum(), minimum);
            QCOMPARE(spin->maximum(), maximum);
            QCOMPARE(spin->value(), value);
            QCOMPARE(spin->singleStep(), step);
            QCOMPARE(spin->decimals(), 2);
        } else {
            auto* slider = qobject_cast<QSlider*>(widget);
            // Guards the calls below against a row that names a widget which is neither a spin box
            // nor a slider.
            QVERIFY(slider);
            QCOMPARE(double(slider->minimum()), minimum);
            QCOMPARE(double(slider->maximum()), maximum);
            QCOMPARE(double(slider->value()), value);
            QCOMPARE(double(slider->pageStep()), step);
        }
        // These last checks do not depend on the row and are simply repeated for each one. The
        // amplify box is read-only because its value is set through the slider.
        QVERIFY(get<QDoubleSpinBox>("doubleSpinBox_amplify")->isReadOnly());
        QCOMPARE(get<QSlider>("verticalSlider_amplify")->orientation(), Qt::Vertical);
        QCOMPARE(get<QSlider>("horizontalSlider_speedChange")->tickInterval(), 10);
        QCOMPARE(get<QSlider>("horizontalSlider_echonum")->tickPosition(), QSlider::TicksBothSides);
    }

    // Holds the window's own slots to a fixed list and order. The names have the on_object_signal
    // form by which Qt's connectSlotsByName pairs slots with widgets, so renaming either side can
    // break a connection without a compile error.
    void slotsInMethodOrder() {
        const QStringList expected = {"on_actionOpen_triggered()",
                                      "on_actionSave_As_triggered()",
                                      "on_radioButton_removedc_clicked()",
                                      "on_radioButton_normalize_clicked()",
                                      "on_radioButton_amplify_clicked()",
                                      "on_radioButton_reverse_clicked()",
                                      "on_radioButton_echo_clicked()",
                                      "on_radioButton_changespeed_clicked()",
                                      "on_pushButton_open_clicked()",
                                      "on_pushButton_save_clicked()",
                                      "on_pushButton_Play_clicked()",
                                      "on_pushButton_quit_clicked()",
                                      "on_horizontalSlider_speedChange_valueChanged(int)",
                                      "on_pushButton_apply_clicked()",
                                      "on_verticalSlider_amplify_valueChanged(int)",
                                      "on_horizontalSlider_echonum_valueChanged(int)",
                                      "on_horizontalSlider_echodelay_valueChanged(int)",
                                      "on_horizontalSlider_echodamp_valueChanged(int)",
                                      "on_horizontalSlider_maxlen_valueChanged(int)",
                                      "on_horizontalSlider_reps_valueChanged(int)",
                                      "on_radioButton_randomsnips_clicked()",
                                      "on_pushButton_stop_clicked()"};
        const QMetaObject* meta = window->metaObject();
        QCOMPARE(QString(meta->className()), QString("MainWindow"));
        QStringList found;
        // methodOffset() is the index of the first method that MainWindow itself declares, so the
        // methods inherited from QMainWindow and QObject are left out.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            // A signal or an invokable method added to the window stops the test here, before the
            // lists are compared.
            QCOMPARE(m.methodType(), QMetaMethod::Slot);
            QCOMPARE(m.access(), QMetaMethod::Private);
            found << QString::fromLatin1(m.methodSignature());
        }
        QCOMPARE(found, expected);
    }

    // Describes the window before any input. The value labels still read TextLabel because no
    // slider has moved yet.
    void startsOnRemoveDcWithTheFormsTexts() {
        QCOMPARE(get<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QVERIFY(get<QRadioButton>("radioButton_removedc")->isChecked());
        QCOMPARE(get<QPlainTextEdit>("plainTextEdit_sfinfo")->toPlainText(), QString());
        QCOMPARE(text("label_filename"), QString("filename"));
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_amplify")->text(), QString("0.50"));
        QCOMPARE(text("label_echonumval"), QString("TextLabel"));
        QCOMPARE(text("label_speedVal"), QString("TextLabel"));
    }

    // The effects' starting settings are one table, which wavfx-cli's defaults come from:
    // the window starts with them and its presets bring them back.
    void startingControlsAreTheEffectsDefaults() {
        // A default-constructed EffectSettings holds the table's starting values, which are
        // compared below with the controls, then with the globals, then with what the presets set.
        const EffectSettings start;
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_normalize")->value(), start.normalizeDb);
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_amplify")->value(), start.amplifyPeak);
        // The slider counts tenths, so its 10 is the rate 1.0.
        QCOMPARE(get<QSlider>("horizontalSlider_speedChange")->value() / 10.0, start.speedRate);
        QCOMPARE(get<QSlider>("horizontalSlider_reps")->value(), start.snips.reps);
        QCOMPARE(changeSpeed_rate, start.speedRate);
        QCOMPARE(echo_num, start.echo.count);
        QCOMPARE(echo_delay, start.echo.delayMs);
        QCOMPARE(echo_damp, start.echo.damp);
        // The length is checked on the parameter alone, as the slider and its label start at 400
        // while 441 is what the effect uses.
        QCOMPARE(snip_maxLen, start.snips.length);
        QCOMPARE(snip_reps, start.snips.reps);

        // Clicking the radio button, besides turning to the page, sets the echo sliders, which
        // until now stood at 1, 0 and 0.
        get<QRadioButton>("radioButton_echo")->click();
        QCOMPARE(get<QSlider>("horizontalSlider_echonum")->value(), start.echo.count);
        QCOMPARE(get<QSlider>("horizontalSlider_echodelay")->value(), int(start.echo.delayMs));
        QCOMPARE(get<QSlider>("horizontalSlider_echodamp")->value(), int(start.echo.damp * 100));
        // Moves the slider away from its start, so that the click after it has something to bring
        // back.
        get<QSlider>("verticalSlider_amplify")->setValue(7);
        get<QRadioButton>("radioButton_amplify")->click();
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_amplify")->value(), start.amplifyPeak);
        get<QRadioButton>("radioButton_changespeed")->click();
        QCOMPARE(text("label_speedVal"), QString::number(start.speedRate));
    }

    // Each row starts with a new window on page 0. The last row therefore shows that clicking the
    // button already checked keeps its page, not that it returns from another.
    void radioButtonsSelectTheirPages_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("radioButton_normalize") << 1;
        QTest::newRow("radioButton_amplify") << 2;
        QTest::newRow("radioButton_reverse") << 3;
        QTest::newRow("radioButton_echo") << 4;
        QTest::newRow("radioButton_changespeed") << 5;
        QTest::newRow("radioButton_randomsnips") << 6;
        QTest::newRow("radioButton_removedc") << 0;
    }

    void radioButtonsSelectTheirPages() {
        QFETCH(int, page);
        auto* radio = get<QRadioButton>(QTest::currentDataTag());
        // Sends a press and a release to the middle of the button, so the path of a real mouse
        // click is covered here, where other tests call click().
        QTest::mouseClick(radio, Qt::LeftButton);
        QVERIFY(radio->isChecked());
        QCOMPARE(get<QStackedWidget>("stackedWidget")->currentIndex(), page);
    }

    // Follows the echo controls both ways: the preset sets the sliders and their labels, and
    // moving a slider sets the label and the global parameter.
    void echoPresets() {
        get<QRadioButton>("radioButton_echo")->click();
        QCOMPARE(get<QSlider>("horizontalSlider_echonum")->value(), 4);
        QCOMPARE(get<QSlider>("horizontalSlider_echodelay")->value(), 300);
        QCOMPARE(get<QSlider>("horizontalSlider_echodamp")->value(), 50);
        QCOMPARE(text("label_echonumval"), QString("4"));
        QCOMPARE(text("label_echodelayval"), QString("300"));
        QCOMPARE(text("label_echodampval"), QString("0.5"));

        get<QSlider>("horizontalSlider_echonum")->setValue(2);
        get<QSlider>("horizontalSlider_echodamp")->setValue(29);
        QCOMPARE(echo_num, 2);
        // The slider counts hundredths: 29 becomes 0.29.
        QCOMPARE(echo_damp, 29 * 0.01);
        QCOMPARE(text("label_echodampval"), QString("0.29"));
        get<QRadioButton>("radioButton_echo")->click();
        QCOMPARE(echo_num, 4);
        // The second click brings the count back to 4 but the damping to 28, not 50. That is the
        // whole part of 0.29 * 100, which in doubles falls just short of 29.
        QCOMPARE(get<QSlider>("horizontalSlider_echodamp")->value(), 28);
        QCOMPARE(echo_damp, 28 * 0.01);
        QCOMPARE(text("label_echodampval"), QString("0.28"));

        get<QSlider>("horizontalSlider_echodelay")->setValue(17);
        QCOMPARE(echo_delay, 17.0);
        QCOMPARE(text("label_echodelayval"), QString("17"));
    }

    void amplifyAndSpeedPresets() {
        // 73 hundredths show as 0.73 in the spin box, and the click below brings both back to the
        // preset of 50 and 0.50.
        get<QSlider>("verticalSlider_amplify")->setValue(73);
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_amplify")->value(), 0.73);
        get<QRadioButton>("radioButton_amplify")->click();
        QCOMPARE(get<QSlider>("verticalSlider_amplify")->value(), 50);
        QCOMPARE(get<QDoubleSpinBox>("doubleSpinBox_amplify")->text(), QString("0.50"));

        auto* speed = get<QSlider>("horizontalSlider_speedChange");
        // Tenths again: 15 is the rate 1.5. The label drops trailing zeros, so 30 shows as 3
        // further down.
        speed->setValue(15);
        QCOMPARE(text("label_speedVal"), QString("1.5"));
        QCOMPARE(changeSpeed_rate, 1.5);
        get<QRadioButton>("radioButton_changespeed")->click();
        QCOMPARE(text("label_speedVal"), QString("1"));
        QCOMPARE(changeSpeed_rate, 1.5);
        speed->setValue(0);
        QCOMPARE(text("label_speedVal"), QString("0"));
        QCOMPARE(changeSpeed_rate, 0.0);
        speed->setValue(30);
        QCOMPARE(text("label_speedVal"), QString("3"));

        // Unlike the speed and the damping, these two sliders pass their numbers on unscaled.
        get<QSlider>("horizontalSlider_maxlen")->setValue(120);
        get<QSlider>("horizontalSlider_reps")->setValue(3);
        QCOMPARE(snip_maxLen, 120);
        QCOMPARE(snip_reps, 3);
        QCOMPARE(text("label_maxlenvalue"), QString("120"));
        QCOMPARE(text("label_repsvalue"), QString("3"));
    }

    void openShowsTheFileAndBothReports() {
        get<QRadioButton>("radioButton_reverse")->click();
        FileDialogSeen seen;
        answerNextFileDialog(sound, &seen);
        window->findChild<QAction*>("actionOpen")->trigger();
        settle();

        QCOMPARE(seen.caption, QString("Open File"));
        QCOMPARE(seen.filters, QStringList{"Wav file( *.wav )"});
        QCOMPARE(text("label_filename"), sound);
        QCOMPARE(get<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QVERIFY(get<QRadioButton>("radioButton_removedc")->isChecked());
        const wavfx::ReadResult read = wavfx::loadSound(sound.toStdString());
        QCOMPARE(values(vsamps), values(read.samples));
        QCOMPARE(values(veffect.current()), values(read.samples));
        QCOMPARE(lines("plainTextEdit_sfinfo"), sfInfoLines(read.info));
        QCOMPARE(lines("plainTextEdit_stats"), statsLines(summarize(read.samples)));
        QCOMPARE(lines("plainTextEdit_stats")[0], QString("Samples: 8"));
        QVERIFY(window->statusBar()->currentMessage().isEmpty());

        // The button does the same, and the boxes are cleared first.
        openThroughButton(sound);
        QCOMPARE(lines("plainTextEdit_sfinfo").size(), 12);
        QCOMPARE(lines("plainTextEdit_stats").size(), 9);
    }

    void cancellingOpenChangesNothing() {
        openThroughButton(sound);
        // An applied echo makes the processed samples differ from those read, and leaves page 4
        // current. Both would be lost if the cancelled dialog still reloaded the file or reset the
        // window.
        get<QRadioButton>("radioButton_echo")->click();
        apply();
        const std::vector<double> processed = values(veffect.current());
        const QString stats = get<QPlainTextEdit>("plainTextEdit_stats")->toPlainText();

        openThroughButton(QString());
        QCOMPARE(values(veffect.current()), processed);
        QCOMPARE(vsamps.size(), 8u);
        QCOMPARE(text("label_filename"), sound);
        QCOMPARE(get<QPlainTextEdit>("plainTextEdit_stats")->toPlainText(), stats);
        QCOMPARE(get<QStackedWidget>("stackedWidget")->currentIndex(), 4);
    }

    // A file that cannot be read leaves the loaded sound, its reports, the processed
    // samples and the name as they were, and says why: an unreadable file, an empty one,
    // a named pipe nobody writes (which must not hold the window).
    void aFileThatCannotBeReadKeepsTheLoadedSound_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a sound") << "bogus";
        QTest::newRow("empty") << "empty";
        QTest::newRow("named pipe") << "fifo";
    }
    // Gives the window a loaded sound, an effect applied and page 3, then opens a file that must
    // fail, and checks that each of these is still there.
    void aFileThatCannotBeReadKeepsTheLoadedSound() {
        QFETCH(QString, kind);
        openThroughButton(sound);
        get<QRadioButton>("radioButton_reverse")->click();
        apply();
        const std::vector<double> processed = values(veffect.current());
        const QStringList info = lines("plainTextEdit_sfinfo"),
                          stats = lines("plainTextEdit_stats");

        const QString path = dir.filePath(kind + ".wav");
        // mkfifo refuses a name that exists, so anything left under it goes first.
        QFile::remove(path);
        if (kind == "fifo") {
            QVERIFY(::mkfifo(path.toLocal8Bit().constData(), 0600) == 0);
        } else {
            // For "empty" the file is created and closed with nothing written.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == "bogus")
                file.write("not a sound at all");
        }
        // Should the window wait for a writer of the pipe, one comes after five seconds.
        std::promise<void> opened;
        // A fallback so that a blocked Open ends as a failed test, not a hung one. After five
        // seconds without the signal it opens and closes the write end, which lets a waiting
        // reader go on to the end of the pipe. O_NONBLOCK makes that open fail when nobody reads,
        // so the thread cannot get stuck itself.
        std::thread writer([path, done = opened.get_future()] {
            if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
                return;
            const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        QElapsedTimer timer;
        timer.start();
        openThroughButton(path);
        const qint64 took = timer.elapsed();
        // Given before the join, which would otherwise last until the thread's five seconds are
        // over. No check that can return stands between starting the thread and joining it, as
        // leaving with a joinable std::thread terminates the program.
        opened.set_value();
        writer.join();
        // Four seconds is below the writer's five, so an Open that was only released by the writer
        // fails here.
        QVERIFY2(took < 4000, qPrintable(QString("Open took %1 ms").arg(took)));
        QCOMPARE(vsamps.size(), 8u);
        QCOMPARE(values(veffect.current()), processed);
        QCOMPARE(text("label_filename"), sound);
        QCOMPARE(lines("plainTextEdit_sfinfo"), info);
        QCOMPARE(lines("plainTextEdit_stats"), stats);
        // A successful Open would have turned to page 0; a failed one stays on Reverse.
        QCOMPARE(get<QStackedWidget>("stackedWidget")->currentIndex(), 3);
        const QString message = window->statusBar()->currentMessage();
        QVERIFY2(message.startsWith("Cannot open " + path + ": "), qPrintable(message));
        // Something has to follow the prefix, so the reason is never empty.
        QVERIFY(message.size() > QString("Cannot open " + path + ": ").size());
    }

    void aFileTooLargeForMemoryKeepsTheLoadedSound() {
        openThroughButton(sound);
        const QString huge = dir.filePath("sparse-44100-1-16.wav");
        // 2^40 bytes of 16-bit data are 2^39 frames, which would need 2^42 bytes as doubles. The
        // file is sparse, so the disk holds little more than its header.
        QVERIFY(fixtures::writeSparseRf64(huge.toStdString(), std::uint64_t(1) << 40));
        openThroughButton(huge);
        QCOMPARE(vsamps.size(), 8u);
        QCOMPARE(veffect.current().size(), 8u);
        QCOMPARE(text("label_filename"), sound);
        // The header in mysfinfo also remains that of the loaded sound, so it and the samples
        // still describe the same file.
        QCOMPARE(mysfinfo.frames, sf_count_t(8));
        QCOMPARE(window->statusBar()->currentMessage(),
                 "Cannot open " + huge + ": its samples do not fit in memory");
        QFile::remove(huge);
    }

    // The samples as read are the frames a file delivers; what its header claimed
    // beyond them is named in the status bar, not filled in.
    // Until the first Apply the processed samples are the samples as read: Open holds
    // one copy of a sound, not two.
    void openHoldsOneCopyOfTheSound() {
        // Bytes of this process that are in RAM. The second number in statm is the resident size
        // in pages; the first is read only to get past it.
        auto resident = [] {
            std::ifstream statm("/proc/self/statm");
            unsigned long long size = 0, pages = 0;
            statm >> size >> pages;
            return double(pages) * double(::sysconf(_SC_PAGESIZE));
        };
        const std::uint64_t frames = 20000000; // 160 MB as doubles
        const QString path = dir.filePath("long-44100-1-16.wav");
        // Two bytes for each 16-bit frame.
        QVERIFY(fixtures::writeSparseRf64(path.toStdString(), frames * 2));
        const double before = resident();
        openThroughButton(path);
        const double grown = resident() - before;
        QCOMPARE(vsamps.size(), std::size_t(frames));
        QCOMPARE(veffect.current().size(), std::size_t(frames));
        // One copy is 160 MB and two are 320 MB. The bound of 240 MB lies between them, with room
        // for buffers that Open uses on the way.
        QVERIFY2(grown < 1.5 * double(frames) * sizeof(double),
                 qPrintable(QString("Open took %1 MB for %2 MB of samples")
                                .arg(grown / 1e6)
                                .arg(double(frames) * sizeof(double) / 1e6)));
        // Apply replaces them; the samples as read stay.
        get<QRadioButton>("radioButton_reverse")->click();
        // The result has a buffer of its own, so both sizes below are those of separate sounds.
        apply();
        QCOMPARE(veffect.current().size(), std::size_t(frames));
        QCOMPARE(vsamps.size(), std::size_t(frames));
        QFile::remove(path);
    }

    // In a memory cgroup of its own (memory_limit.sh), the window refuses to open a sound
    // it could not hold twice, and an effect whose result would not fit, and goes on
    // with what it has, where it would otherwise be killed.
    void openAndApplyWithinAMemoryLimit() {
        // A variable that is unset or not a number gives 0, which skips the test.
        const qulonglong limit = qEnvironmentVariable("WAVFX_MEMORY_LIMIT").toULongLong();
        if (limit == 0)
            QSKIP("runs in a memory cgroup, through memory_limit.sh");
        openThroughButton(sound);
        const QString tooLong = dir.filePath("too-long-44100-1-16.wav");
        // limit / 8 frames take exactly the limit once they are doubles. With a limit of 512 MiB
        // that is 64 Mi frames, in a file of 128 MiB.
        QVERIFY(fixtures::writeSparseRf64(tooLong.toStdString(), limit / 8 * 2)); // 16-bit
        openThroughButton(tooLong);
        QCOMPARE(vsamps.size(), 8u);
        QCOMPARE(window->statusBar()->currentMessage(),
                 "Cannot open " + tooLong + ": its samples do not fit in memory");
        QFile::remove(tooLong);

        // File cache charged to the cgroup, which the kernel reclaims before it ends a
        // process, does not count against what fits: 60 % of the limit of it, written
        // and flushed, so that it is clean and inactive.
        const QString cache = dir.filePath("cache");
        {
            QFile file(cache);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray chunk(1 << 20, 'x');
            // Whole chunks of 1 MiB are written, so the total can pass 60 % by less than one
            // chunk.
            for (qulonglong written = 0; written < limit * 6 / 10; written += chunk.size())
                QCOMPARE(file.write(chunk), qint64(chunk.size()));
            QVERIFY(file.flush());
            // flush() only hands the data to the kernel. Until fsync the pages are dirty and
            // cannot simply be dropped.
            QCOMPARE(::fsync(file.handle()), 0);
        }
        const QString fits = dir.filePath("fits-44100-1-16.wav");
        // A quarter of the limit as doubles: with 512 MiB, 16 Mi frames that take 128 MiB. It fits
        // even though the file cache above has already been charged.
        QVERIFY(fixtures::writeSparseRf64(fits.toStdString(), limit / 8 / 4 * 2));
        openThroughButton(fits);
        const std::size_t frames = vsamps.size();
        QCOMPARE(frames, std::size_t(limit / 8 / 4));
        get<QRadioButton>("radioButton_changespeed")->click();
        // Ten times a quarter is two and a half times the limit, so the result cannot fit whatever
        // else is in use.
        get<QSlider>("horizontalSlider_speedChange")->setValue(1); // a tenth: ten times as long
        apply();
        QCOMPARE(window->statusBar()->currentMessage(),
                 QString("Cannot apply the effect: its result does not fit in memory"));
        // The refused effect leaves the processed samples at the length of the sound as read.
        QCOMPARE(veffect.current().size(), frames);
        QFile::remove(fits);
        QFile::remove(cache);
    }

    void aDamagedFileOpensWithWhatItHoldsAndSaysSo() {
        const QString claims = WAVFX_REGRESSIONS "/reader/flac-claims-1.9e9-frames.flac";
        openThroughButton(claims);
        QCOMPARE(vsamps.size(), 0u);
        QCOMPARE(text("label_filename"), claims);
        QCOMPARE(mysfinfo.frames, sf_count_t(1895825849));
        QCOMPARE(window->statusBar()->currentMessage(),
                 claims + " is damaged: none of its frames could be decoded");
    }

    void aFileAtAnotherRateSaysWhatRateIsUsed() {
        const QString other = dir.filePath("48000-1-16.wav");
        QVERIFY(fixtures::writeSound(other.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1,
                                     48000, {0.5, -0.5}));
        openThroughButton(other);
        // The sound is loaded all the same, frame for frame; the message only tells which rate is
        // used from here on.
        QCOMPARE(vsamps.size(), 2u);
        QCOMPARE(window->statusBar()->currentMessage(),
                 other + " is 48000 Hz; wavfx measures, plays and saves at 44100 Hz");
    }

    // The number is the page index, and the switch in the test goes by it. Random snips is not in
    // the table; it has a test of its own further down.
    void applyRunsTheEffectOfTheCurrentPage_data() {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("effect");
        QTest::newRow("remove dc") << "radioButton_removedc" << 0;
        QTest::newRow("normalize") << "radioButton_normalize" << 1;
        QTest::newRow("amplify") << "radioButton_amplify" << 2;
        QTest::newRow("reverse") << "radioButton_reverse" << 3;
        QTest::newRow("echo") << "radioButton_echo" << 4;
        QTest::newRow("change speed") << "radioButton_changespeed" << 5;
    }

    // Applies the effect through the window and compares the result with a direct call of the
    // effect's function on the same samples.
    void applyRunsTheEffectOfTheCurrentPage() {
        QFETCH(QString, radio);
        QFETCH(int, effect);
        openThroughButton(sound);
        get<QRadioButton>(qPrintable(radio))->click();
        // Set after the radio button's click, because a click can bring presets back. Both
        // controls are set in every row, but only Normalize and Change speed read them.
        get<QDoubleSpinBox>("doubleSpinBox_normalize")->setValue(-6.0);
        get<QSlider>("horizontalSlider_speedChange")->setValue(7);
        apply();
        Samples expected;
        // Normalize gets the -6 dB set above and Change speed 7 tenths, that is 0.7. Amplify and
        // Echo get the defaults that their clicks set.
        switch (effect) {
        case 0:
            expected = removeDc(vsamps);
            break;
        case 1:
            expected = normalize(vsamps, -6.0);
            break;
        case 2:
            expected = amplify(vsamps, EffectSettings().amplifyPeak);
            break;
        case 3:
            expected = reverse(vsamps);
            break;
        case 4:
            expected = echo(vsamps, EffectSettings().echo);
            break;
        case 5:
            expected = changeSpeed(vsamps, 0.7);
            break;
        }
        QCOMPARE(veffect.current().size(), expected.size());
        // Compares bits, which is stricter than comparing doubles: 0.0 and -0.0 count as
        // different. The sizes are checked first, so memcmp stays within both buffers.
        QVERIFY(std::memcmp(veffect.current().data(), expected.data(),
                            expected.size() * sizeof(double)) == 0);
        // A second Apply starts again from the samples as read.
        apply();
        // Reverse shows this best: applied to its own result it would give the original order
        // back.
        QVERIFY(std::memcmp(veffect.current().data(), expected.data(),
                            expected.size() * sizeof(double)) == 0);
    }

    // A sound of several stretches of reading: its statistics, taken as it is read, and
    // the effects that measure it give the bits of the samples as read, measured whole.
    void measuresOfALongerSoundAreThoseOfTheWholeSound() {
        const QString path = dir.filePath("noise-44100-1-float.wav");
        QVERIFY(fixtures::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100,
                                     values(fixtures::noise(3'000'000, 5))));
        openThroughButton(path);
        const wavfx::ReadResult read = wavfx::loadSound(path.toStdString());
        QCOMPARE(lines("plainTextEdit_stats"), statsLines(summarize(read.samples)));
        for (const char* radio : {"radioButton_removedc", "radioButton_normalize"}) {
            get<QRadioButton>(radio)->click();
            apply();
            const Samples expected = std::string(radio) == "radioButton_removedc"
                                         ? removeDc(read.samples)
                                         : normalize(read.samples, 0.0);
            QCOMPARE(veffect.current().size(), expected.size());
            QVERIFY2(std::memcmp(veffect.current().data(), expected.data(),
                                 expected.size() * sizeof(double)) == 0,
                     radio);
        }
        QFile::remove(path);
    }

    // The slider's lowest speed leaves nothing of the sound, and the window says so.
    void anEmptyResultIsSaid() {
        openThroughButton(sound);
        get<QRadioButton>("radioButton_changespeed")->click();
        // 0 tenths is a speed of 0.0. An effect that leaves nothing still counts as applied, so
        // the processed samples become empty and do not keep their former content.
        get<QSlider>("horizontalSlider_speedChange")->setValue(0);
        apply();
        QVERIFY(veffect.current().empty());
        QCOMPARE(window->statusBar()->currentMessage(),
                 QString("The result is empty: no sample is left at this speed"));
        // Back at 1.0 the result is as long as the sound, which shows that Apply starts from
        // vsamps and not from the empty result, and that the old message goes.
        get<QSlider>("horizontalSlider_speedChange")->setValue(10);
        apply();
        QCOMPARE(veffect.current().size(), vsamps.size());
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
    }

    // A step that runs long says in the status bar what it does and how far it is, with a
    // Cancel button beside it; both go once the step is done. (The line shows at once
    // here, where it waits a second in use.)
    void longStepsSayHowFarTheyAre() {
        // showAfter is static and so outlives the window. It is kept here and put back at the end,
        // or later tests would run with the delay of 0.
        const auto showAfter = StepRunner::showAfter;
        StepRunner::showAfter = std::chrono::milliseconds(0);
        QStringList seen;
        bool cancelShown = false;
        // Every message, as it is shown: a short step's line goes before a timer could
        // look at it.
        const QMetaObject::Connection watch =
            connect(window->statusBar(), &QStatusBar::messageChanged, [&](const QString& message) {
                // Cuts the last ": " and what follows, the part that changes as the step goes on.
                // A ": " inside a path stays, since only the last one is cut. Empty messages are
                // the bar being cleared.
                if (!message.isEmpty())
                    seen << message.section(": ", 0, -2);
                // isHidden() is the button's own state. isVisible() would also need the window to
                // be on screen, and this file never shows it.
                cancelShown |= !get<QPushButton>("pushButton_cancelStep")->isHidden();
            });
        openThroughButton(sound);
        get<QRadioButton>("radioButton_echo")->click();
        apply();
        saveThroughButton(dir.filePath("saved while watched.wav"));
        // The slot refers to local variables, while the window lives on until cleanup(), so the
        // connection must not outlast this function.
        disconnect(watch);
        StepRunner::showAfter = showAfter;
        // One step posts many messages, which are now the same text. What is left is one entry for
        // each step, in the order they ran.
        seen.removeDuplicates();
        QCOMPARE(seen, (QStringList{"Opening " + sound, "Applying Echo to " + sound,
                                    "Saving " + dir.filePath("saved while watched.wav")}));
        QVERIFY(cancelShown);
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
        QVERIFY(get<QPushButton>("pushButton_cancelStep")->isHidden());
    }

    // The snips are chosen at random, so the test checks what holds for any choice: the length's
    // divisor and the seconds shown for it.
    void randomSnipsShowsTheSecondsOfItsResult() {
        openThroughButton(longSound);
        get<QRadioButton>("radioButton_randomsnips")->click();
        apply();
        const std::size_t n = veffect.current().size();
        QVERIFY(n > 0);
        // 441 * 14 is 6174, so n may be 6174, 12348 and so on. A length of 6174 shows as 0.14
        // seconds.
        QCOMPARE(n % (441 * 14), 0u); // 441 used, though the label reads 400
        QCOMPARE(text("label_secondsval"), QString::number(n / 44100.0));
    }

    void saveWritesTheProcessedSamples() {
        openThroughButton(sound);
        get<QRadioButton>("radioButton_reverse")->click();
        apply();
        const QString target = dir.filePath("saved-reversed.wav");
        FileDialogSeen seen;
        answerNextFileDialog(target, &seen);
        window->findChild<QAction*>("actionSave_As")->trigger();
        settle();
        QCOMPARE(seen.caption, QString("Save File"));
        QCOMPARE(seen.filters, QStringList{"Wav file (*.wav)"});
        const wavfx::ReadResult saved = wavfx::loadSound(target.toStdString());
        QCOMPARE(values(saved.samples), values(reverse(vsamps)));
        QCOMPARE(saved.info.format, 0x10007);

        // The same samples saved again give the same bytes: nothing in the file tells when.
        const QString again = dir.filePath("saved-again.wav");
        saveThroughButton(again);
        QFile first(target), second(again);
        QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        const QByteArray bytes = first.readAll();
        QCOMPARE(second.readAll(), bytes);
        QVERIFY2(!bytes.contains("PEAK"), "a PEAK chunk holds the time it was written");
        QFile::remove(again);

        // Cancelling writes nothing: the folder holds what it held.
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        saveThroughButton(QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void nonAsciiNamesOpenAndSave() {
        const QString name = dir.filePath("Grüße – 音.wav");
        QVERIFY(QFile::copy(sound, name));
        openThroughButton(name);
        QCOMPARE(text("label_filename"), name);
        QCOMPARE(vsamps.size(), 8u);
        QVERIFY(window->statusBar()->currentMessage().isEmpty());

        get<QRadioButton>("radioButton_reverse")->click();
        apply();
        const QString target = dir.filePath("résultat ♪.wav");
        saveThroughButton(target);
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
        QCOMPARE(values(wavfx::loadSound(target.toUtf8().toStdString()).samples),
                 values(reverse(vsamps)));
    }

    void aFailedSaveKeepsTheExistingFileAndSaysWhy() {
        openThroughButton(longSound);
        const QString target = dir.filePath("precious.wav");
        QVERIFY(wavfx::saveWindowFile(target.toStdString(), fixtures::noise(10, 3)).empty());

        rlimit saved{}, limit{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        limit.rlim_cur = 4096;
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        saveThroughButton(target);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(values(wavfx::loadSound(target.toStdString()).samples),
                 values(fixtures::noise(10, 3)));
        const QString message = window->statusBar()->currentMessage();
        QVERIFY2(message.startsWith("Cannot save " + target + ": "), qPrintable(message));
        // Nothing of the failed save is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({".wavfx-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // A click as a user gives it: through the event queue, handled when the window takes
    // its input.
    void postClick(QWidget* button) {
        const QPoint at = button->rect().center();
        // A press followed by its release, as a button counts a click when the mouse button is let
        // go. The event queue owns and deletes the posted events, so nothing here may use or free
        // them.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                button, new QMouseEvent(type, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    }

    // A sound of 150 million frames, whose Open, Apply and Save As each take a while.
    QString longRecording() {
        // Made by the first test that asks and then shared through the folder. It is about 57
        // minutes of silence, with 300 MB of sparse data that becomes 1.2 GB as doubles.
        const QString path = dir.filePath("long-recording-44100-1-16.wav");
        if (!QFile::exists(path))
            fixtures::writeSparseRf64(path.toStdString(), std::uint64_t(150'000'000) * 2);
        return path;
    }

    // While a long step runs (here Open), the window runs its event loop and takes the
    // user's input at once: a click on Stop given 0.1 s into the step is taken within
    // 0.2 s and stops the sound, and Apply (of Random snips, which would show its length),
    // clicked three times meanwhile, runs no step of its own, then or later: the status
    // bar shows what runs instead, with its Cancel.
    void theWindowAnswersDuringALongStep() {
        openThroughButton(longSound);
        get<QRadioButton>("radioButton_randomsnips")->click();
        // Applying Random snips would put a length here, so the unchanged text is a sign at the
        // end that no Apply ran.
        const QString seconds = text("label_secondsval");
        get<QPushButton>("pushButton_Play")->click();
        // Waits until the sound is really playing, so that Stop has something to stop.
        QVERIFY(QTest::qWaitFor([] { return playPos.load() > 0; }, 5000));
        const QString path = longRecording();

        QElapsedTimer clock;
        // -1 means that it has not happened, which the check on stopPosted below relies on.
        qint64 stopPosted = -1, stopTaken = -1;
        // An event filter sees the release before the button does. It returns false so that the
        // event still goes on to the button and the click works.
        struct Watch : QObject {
            std::function<void()> released;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::MouseButtonRelease)
                    released();
                return false;
            }
        } watch;
        watch.released = [&] { stopTaken = clock.elapsed(); };
        get<QPushButton>("pushButton_stop")->installEventFilter(&watch);
        QString said;
        bool cancelShown = false;
        // The clicks come 0.1 s after the step starts, once its dialog has gone.
        QTimer started;
        // Looks each millisecond for the step to begin, because openThroughButton() does not
        // return until the step is over. The clock starts with the step and not with the dialog.
        connect(&started, &QTimer::timeout, [&] {
            if (!steps()->running())
                return;
            started.stop();
            clock.start();
            // These lambdas refer to local variables, so they have to run before the function
            // ends; waiting for the step and the pause after it see to that.
            QTimer::singleShot(100, [&] {
                stopPosted = clock.elapsed();
                postClick(get<QPushButton>("pushButton_stop"));
                for (int i = 0; i < 3; ++i)
                    postClick(get<QPushButton>("pushButton_apply"));
                // What the window says of the clicks on Apply: the step that runs, and its
                // Cancel.
                QCoreApplication::sendPostedEvents();
                // The posted clicks have been delivered by now, so this is what the bar shows
                // right after Apply was clicked.
                said = window->statusBar()->currentMessage();
                cancelShown = !get<QPushButton>("pushButton_cancelStep")->isHidden();
            });
        });
        started.start(1);
        openThroughButton(path);
        const qint64 opened = clock.elapsed();
        // Leaves time for a click on Apply that had merely been put off to start its step, which
        // the checks below would then notice.
        QTest::qWait(300);
        QCOMPARE(vsamps.size(), std::size_t(150'000'000));
        // Two delays are bounded, each widened for slow builds: the timer firing no more than 250
        // ms late, which shows that the event loop turned during the step, and the release
        // reaching the button within 200 ms.
        QVERIFY2(stopPosted >= 0 && stopPosted <= 100 + 250 * kSlower &&
                     stopTaken - stopPosted <= 200 * kSlower,
                 qPrintable(QString("in a step of %1 ms, Stop was clicked after %2 ms (due at "
                                    "100) and taken %3 ms later")
                                .arg(opened)
                                .arg(stopPosted)
                                .arg(stopTaken - stopPosted)));
        // The stream stopped: nothing more is played.
        const std::uint64_t played = playPos.load();
        // The position has to stand still for 200 ms; a stream still playing would move it on.
        QTest::qWait(200);
        QCOMPARE(playPos.load(), played);
        QVERIFY2(said.startsWith("Opening " + path + ": ") && cancelShown, qPrintable(said));
        // No Apply ran: no length was shown, and the processed samples are the samples
        // as read.
        QCOMPARE(text("label_secondsval"), seconds);
        QVERIFY(!steps()->running());
        // The same address, not just equal values: the processed samples still share the buffer of
        // the samples as read. The cast selects the const data() for vsamps.
        QCOMPARE(veffect.current().data(), static_cast<const Samples&>(vsamps).data());
    }

    // Clicks on Apply that arrive while a step's result is published (here the Open's
    // statistics being shown), and so wait in the event queue until it ends, came during
    // the step: they start nothing, and leave what the step said in the status bar.
    void aClickWhileAResultIsPublishedStartsNothing() {
        QMetaObject::Connection clicking =
            connect(get<QPlainTextEdit>("plainTextEdit_stats"), &QPlainTextEdit::textChanged, [&] {
                QObject::disconnect(clicking);
                for (int i = 0; i < 3; ++i)
                    postClick(get<QPushButton>("pushButton_apply"));
            });
        const QString path = dir.filePath("44100-1-16-at-22050.wav");
        QVERIFY(fixtures::writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                                     {0.5, -0.25, 0.75}));
        openThroughButton(path);
        QTest::qWait(100);
        QVERIFY(!steps()->running());
        QCOMPARE(vsamps.size(), std::size_t(3));
        QCOMPARE(veffect.current().data(), static_cast<const Samples&>(vsamps).data());
        QVERIFY2(window->statusBar()->currentMessage().contains("22050"),
                 qPrintable(window->statusBar()->currentMessage()));
    }

    // The Cancel beside a long step's progress line stops it: a Save As leaves no file,
    // neither the target nor a partial one, and an Apply leaves the processed samples as
    // they were; the status bar says so.
    void aLongStepCanBeCancelled() {
        const auto showAfter = StepRunner::showAfter;
        StepRunner::showAfter = std::chrono::milliseconds(0);
        const QString path = longRecording();
        openThroughButton(path);
        auto* cancel = get<QPushButton>("pushButton_cancelStep");
        // Waits for the running step's Cancel to appear, clicks it and requires the end within a
        // second, widened for slow builds. The what passed in is the step's own text, which the
        // final message repeats.
        const auto cancelled = [&](const QString& what) {
            QVERIFY(QTest::qWaitFor([&] { return !cancel->isHidden(); }, 5000));
            QElapsedTimer clock;
            clock.start();
            cancel->click();
            settle();
            QVERIFY2(clock.elapsed() < 1000 * kSlower,
                     qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(window->statusBar()->currentMessage(), what + ": cancelled");
        };
        const QString target = dir.filePath("cancelled.wav");
        answerNextFileDialog(target);
        // Clicked directly, because saveThroughButton() would wait until the file had been written
        // and leave nothing to cancel.
        get<QPushButton>("pushButton_save")->click();
        cancelled("Saving " + target);
        QVERIFY(!QFile::exists(target));
        // A save in progress writes to a file whose name begins with .wavfx-, hence the Hidden
        // flag. None may be left.
        QCOMPARE(QDir(dir.path()).entryList({".wavfx-*"}, QDir::Files | QDir::Hidden),
                 QStringList());

        get<QRadioButton>("radioButton_reverse")->click();
        get<QPushButton>("pushButton_apply")->click();
        cancelled("Applying Reverse to " + path);
        // The shared buffer shows that the cancelled effect published nothing, not even part of a
        // result.
        QCOMPARE(veffect.current().data(), static_cast<const Samples&>(vsamps).data());
        StepRunner::showAfter = showAfter;
    }

    // Closing the window during Save As ends the step within a second and leaves no file.
    void closingDuringAStepEndsItAtOnce() {
        openThroughButton(longRecording());
        const QString target = dir.filePath("closed.wav");
        answerNextFileDialog(target);
        get<QPushButton>("pushButton_save")->click();
        // The partial file's appearance proves that the save is in the middle of writing, so the
        // window is closed during the work and not before it.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !QDir(dir.path())
                            .entryList({".wavfx-*"}, QDir::Hidden | QDir::Files)
                            .isEmpty();
            },
            10000));
        QElapsedTimer clock;
        clock.start();
        // Destroys the window with the step still running. cleanup() resets the pointer again,
        // which does nothing on an empty one.
        window.reset();
        QVERIFY2(clock.elapsed() < 1000 * kSlower, qPrintable(QString::number(clock.elapsed())));
        // Nor does its busy cursor stay.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QDir(dir.path()).entryList({".wavfx-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void quitLeavesTheEventLoop() {
        // Due at once but run only when exec() below turns the loop, as a quit before the loop has
        // started would have no effect on it.
        QTimer::singleShot(0, get<QPushButton>("pushButton_quit"), &QPushButton::click);
        QTimer failsafe;
        failsafe.setSingleShot(true);
        bool timedOut = false;
        // If Quit does nothing, the loop ends here after five seconds with code 1, so the test
        // fails and does not hang.
        connect(&failsafe, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        failsafe.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the tests. The .moc file
// included after it is needed because the class with Q_OBJECT is declared in a source file, not in
// a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
