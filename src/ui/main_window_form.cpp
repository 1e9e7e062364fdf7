/*
 * Builds the main window's widgets in code, at fixed pixel positions, and gives them their
 * starting ranges and values. Small helpers tie parent, object name and geometry together;
 * setupForm uses them to fill seven effect pages, which it hands to the stacked widget, and then
 * attaches the menu and status bar. Texts come next, from retranslateForm, and slots are connected
 * by object name last, so the names given here must match the slot names in MainWindow.
 */
#include "ui/main_window_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>

namespace {

// Makes a widget as a child of `parent`, which then deletes it, placed in the parent's own
// coordinates: a radio button at (20, 40) in the group box at (20, 280) stands at (40, 320) in the
// central widget. The name matters at run time, since connectSlotsByName searches for it.
template <class Widget>
Widget* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(QRect(x, y, w, h));
    return widget;
}

// A new QSlider is vertical and runs from 0 to 99, starting at 0; callers change the range and
// value where they need others.
QSlider* slider(QWidget* parent, const char* name, int x, int y, int w, int h,
                Qt::Orientation orientation) {
    auto* s = place<QSlider>(parent, name, x, y, w, h);
    s->setOrientation(orientation);
    return s;
}

// A page of the stacked widget: made without a parent, filled, then handed over.
QWidget* newPage(const char* name) {
    // A page never added to the stack would have no owner, and connectSlotsByName, which searches
    // the window's children, would not find its sliders.
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

// Looks texts up under the context "MainWindow", the one that class's own tr uses, so both share
// their translations. Without a translation the text comes back unchanged.
QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text, nullptr); }

} // namespace

// Call this before using any member: the pointers get their values only here.
void MainWindowForm::setupForm(QMainWindow* window) {
    // A name the caller has already chosen is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QString::fromUtf8("MainWindow"));
    window->resize(800, 600);

    actionOpen = new QAction(window);
    actionOpen->setObjectName(QString::fromUtf8("actionOpen"));
    actionSave_As = new QAction(window);
    actionSave_As->setObjectName(QString::fromUtf8("actionSave_As"));

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
    plainTextEdit_sfinfo =
        place<QPlainTextEdit>(centralwidget, "plainTextEdit_sfinfo", 30, 20, 361, 241);
    plainTextEdit_stats =
        place<QPlainTextEdit>(centralwidget, "plainTextEdit_stats", 410, 20, 361, 241);
    label_sfinfo = place<QLabel>(centralwidget, "label_sfinfo", 30, 0, 59, 16);
    label_stats = place<QLabel>(centralwidget, "label_stats", 410, 0, 59, 16);
    label_filename = place<QLabel>(centralwidget, "label_filename", 90, 270, 641, 20);
    label_filename->setAlignment(Qt::AlignCenter);

    groupBox = place<QGroupBox>(centralwidget, "groupBox", 20, 280, 211, 261);
    radioButton_removedc = place<QRadioButton>(groupBox, "radioButton_removedc", 20, 40, 100, 20);
    // Radio buttons with the same parent exclude one another, so one effect is chosen from the
    // start and a click moves the choice.
    radioButton_removedc->setChecked(true);
    radioButton_normalize = place<QRadioButton>(groupBox, "radioButton_normalize", 20, 70, 100, 20);
    radioButton_reverse = place<QRadioButton>(groupBox, "radioButton_reverse", 20, 130, 100, 20);
    radioButton_echo = place<QRadioButton>(groupBox, "radioButton_echo", 20, 160, 100, 20);
    radioButton_changespeed =
        place<QRadioButton>(groupBox, "radioButton_changespeed", 20, 190, 121, 20);
    // Made after Change speed but placed at y 100, between Normalize at 70 and Reverse at 130: the
    // coordinates decide the screen order, not the order of these calls.
    radioButton_amplify = place<QRadioButton>(groupBox, "radioButton_amplify", 20, 100, 100, 20);
    radioButton_randomsnips =
        place<QRadioButton>(groupBox, "radioButton_randomsnips", 20, 220, 131, 20);

    // Pages are numbered from 0 in the order of the addWidget calls: removedc 0, normalize 1,
    // amplify 2, reverse 3, echo 4, changespeed 5, page 6. Adding one in between shifts the later
    // indexes, so code that selects a page by number must follow.
    stackedWidget = place<QStackedWidget>(centralwidget, "stackedWidget", 240, 300, 421, 241);
    stackedWidget->setFrameShape(QFrame::StyledPanel);

    removedc = newPage("removedc");
    label_9 = place<QLabel>(removedc, "label_9", 10, 10, 91, 16);
    stackedWidget->addWidget(removedc);

    normalize = newPage("normalize");
    label_dBnormalize = place<QLabel>(normalize, "label_dBnormalize", 240, 110, 59, 22);
    doubleSpinBox_normalize =
        place<QDoubleSpinBox>(normalize, "doubleSpinBox_normalize", 131, 110, 91, 22);
    // The level runs from -48 to 0 dB. A new box holds 0.0, which stays within these limits, so it
    // starts at the top of the range.
    doubleSpinBox_normalize->setMinimum(-48.0);
    doubleSpinBox_normalize->setMaximum(0.0);
    doubleSpinBox_normalize->setSingleStep(1.0);
    label = place<QLabel>(normalize, "label", 20, 110, 101, 22);
    label_10 = place<QLabel>(normalize, "label_10", 10, 10, 71, 16);
    stackedWidget->addWidget(normalize);

    amplify = newPage("amplify");
    verticalSlider_amplify =
        slider(amplify, "verticalSlider_amplify", 160, 20, 22, 201, Qt::Vertical);
    // The 101 positions match the box's 0.00 to 1.00 in steps of 0.01, so 50 pairs with 0.5. A
    // vertical slider has its maximum at the top, where the label 1.0 stands.
    verticalSlider_amplify->setMaximum(100);
    verticalSlider_amplify->setValue(50);
    label_11 = place<QLabel>(amplify, "label_11", 10, 10, 59, 16);
    label_12 = place<QLabel>(amplify, "label_12", 120, 20, 31, 16);
    label_13 = place<QLabel>(amplify, "label_13", 120, 200, 31, 16);
    doubleSpinBox_amplify =
        place<QDoubleSpinBox>(amplify, "doubleSpinBox_amplify", 190, 110, 62, 22);
    // The user can neither type nor step here, but code can still set the value. The 0.5 below is
    // written by hand to agree with the slider, as no slot is connected yet to carry it over.
    doubleSpinBox_amplify->setReadOnly(true);
    doubleSpinBox_amplify->setMaximum(1.0);
    doubleSpinBox_amplify->setSingleStep(0.01);
    doubleSpinBox_amplify->setValue(0.5);
    stackedWidget->addWidget(amplify);

    reverse = newPage("reverse");
    label_14 = place<QLabel>(reverse, "label_14", 10, 10, 59, 16);
    stackedWidget->addWidget(reverse);

    echo = newPage("echo");
    horizontalSlider_echonum =
        slider(echo, "horizontalSlider_echonum", 20, 60, 321, 22, Qt::Horizontal);
    // Raising the minimum also lifts the slider's value from 0 to 1, so it starts at one echo.
    horizontalSlider_echonum->setMinimum(1);
    horizontalSlider_echonum->setMaximum(4);
    // The default page step of 10 is wider than the whole range of 1 to 4 and would jump straight
    // to an end.
    horizontalSlider_echonum->setPageStep(1);
    horizontalSlider_echonum->setTickPosition(QSlider::TicksBothSides);
    horizontalSlider_echodamp =
        slider(echo, "horizontalSlider_echodamp", 20, 190, 321, 22, Qt::Horizontal);
    horizontalSlider_echodamp->setMaximum(100);
    label_echonum = place<QLabel>(echo, "label_echonum", 30, 40, 121, 16);
    horizontalSlider_echodelay =
        slider(echo, "horizontalSlider_echodelay", 20, 130, 321, 22, Qt::Horizontal);
    // Milliseconds, up to one second; the slider starts at 0.
    horizontalSlider_echodelay->setMaximum(1000);
    label_echodelay = place<QLabel>(echo, "label_echodelay", 30, 110, 121, 16);
    label_echodamp = place<QLabel>(echo, "label_echodamp", 30, 170, 201, 16);
    label_15 = place<QLabel>(echo, "label_15", 10, 10, 59, 16);
    // Value labels sit to the right of their sliders at the same y: a slider ends at 341 (20 +
    // 321) and its label begins at 350.
    label_echonumval = place<QLabel>(echo, "label_echonumval", 350, 60, 59, 16);
    label_echonumval->setAlignment(Qt::AlignCenter);
    label_echodelayval = place<QLabel>(echo, "label_echodelayval", 350, 130, 59, 16);
    label_echodelayval->setAlignment(Qt::AlignCenter);
    label_echodampval = place<QLabel>(echo, "label_echodampval", 350, 190, 59, 16);
    label_echodampval->setAlignment(Qt::AlignCenter);
    stackedWidget->addWidget(echo);

    changespeed = newPage("changespeed");
    horizontalSlider_speedChange =
        slider(changespeed, "horizontalSlider_speedChange", 20, 120, 291, 22, Qt::Horizontal);
    horizontalSlider_speedChange->setMinimum(0);
    horizontalSlider_speedChange->setMaximum(30);
    horizontalSlider_speedChange->setValue(10);
    horizontalSlider_speedChange->setTickPosition(QSlider::TicksBothSides);
    // Ticks fall at 0, 10, 20 and 30, so the starting value of 10 lies on one, a third of the way
    // from Slow to Fast.
    horizontalSlider_speedChange->setTickInterval(10);
    label_5 = place<QLabel>(changespeed, "label_5", 20, 100, 59, 16);
    label_6 = place<QLabel>(changespeed, "label_6", 250, 100, 59, 16);
    // Right-aligned so that the text ends at about x 309 (250 + 59), near the slider's right end
    // at 311.
    label_6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_16 = place<QLabel>(changespeed, "label_16", 10, 10, 111, 16);
    label_speedVal = place<QLabel>(changespeed, "label_speedVal", 90, 90, 59, 16);
    label_speedVal->setAlignment(Qt::AlignCenter);
    stackedWidget->addWidget(changespeed);

    page = newPage("page");
    label_7 = place<QLabel>(page, "label_7", 10, 10, 111, 16);
    horizontalSlider_maxlen =
        slider(page, "horizontalSlider_maxlen", 90, 70, 281, 22, Qt::Horizontal);
    // The limits must come before the value: under the default maximum of 99, setValue(400) would
    // be cut to 99.
    horizontalSlider_maxlen->setMinimum(50);
    horizontalSlider_maxlen->setMaximum(650);
    // The slider and its label start at 400 while the snip length in use starts at 441;
    // the two agree once the slider is moved.
    horizontalSlider_maxlen->setValue(400);
    horizontalSlider_reps = slider(page, "horizontalSlider_reps", 90, 140, 281, 22, Qt::Horizontal);
    horizontalSlider_reps->setMinimum(1);
    horizontalSlider_reps->setMaximum(50);
    // The same 15 is written as text into label_repsvalue by retranslateForm; change both
    // together.
    horizontalSlider_reps->setValue(15);
    label_maxlenvalue = place<QLabel>(page, "label_maxlenvalue", 380, 70, 31, 16);
    label_repsvalue = place<QLabel>(page, "label_repsvalue", 380, 140, 31, 16);
    label_maxlen = place<QLabel>(page, "label_maxlen", 10, 70, 81, 20);
    label_reps = place<QLabel>(page, "label_reps", 10, 140, 71, 16);
    label_seconds = place<QLabel>(page, "label_seconds", 160, 200, 59, 16);
    label_secondsval = place<QLabel>(page, "label_secondsval", 230, 200, 59, 16);
    stackedWidget->addWidget(page);

    // On screen the column reads Open, Apply, Save, Play, Stop, Quit, 40 pixels apart; the default
    // tab order follows the order of creation instead.
    pushButton_quit = place<QPushButton>(centralwidget, "pushButton_quit", 670, 500, 113, 32);
    pushButton_open = place<QPushButton>(centralwidget, "pushButton_open", 670, 300, 113, 32);
    pushButton_Play = place<QPushButton>(centralwidget, "pushButton_Play", 670, 420, 113, 32);
    pushButton_save = place<QPushButton>(centralwidget, "pushButton_save", 670, 380, 113, 32);
    pushButton_apply = place<QPushButton>(centralwidget, "pushButton_apply", 670, 340, 113, 32);
    pushButton_stop = place<QPushButton>(centralwidget, "pushButton_stop", 670, 460, 113, 32);
    // The window now sizes the central widget to the room it has, while the children keep their
    // pixel positions when the window is resized.
    window->setCentralWidget(centralwidget);

    menubar = place<QMenuBar>(window, "menubar", 0, 0, 800, 22);
    menuFile = new QMenu(menubar);
    menuFile->setObjectName(QString::fromUtf8("menuFile"));
    window->setMenuBar(menubar);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QString::fromUtf8("statusbar"));
    // This becomes the bar that the window's statusBar() returns, where the playback messages are
    // shown.
    window->setStatusBar(statusbar);
    // Being a child of the menu bar does not make the menu appear in it; adding its action does.
    menubar->addAction(menuFile->menuAction());
    menuFile->addAction(actionOpen);
    menuFile->addAction(actionSave_As);

    // Every widget must exist by now, because retranslateForm uses the pointers unchecked.
    retranslateForm(window);
    stackedWidget->setCurrentIndex(4);
    // Matching happens at run time: on_pushButton_Play_clicked needs an object named exactly
    // "pushButton_Play". A slip in either name still compiles, and the control then does nothing.
    QMetaObject::connectSlotsByName(window);
}

// Besides fixed captions this writes the labels that show values, such as the file name, 400 and
// 15. A later call would put these starting texts back over the current ones, which then have to
// be set again.
void MainWindowForm::retranslateForm(QMainWindow* window) {
    window->setWindowTitle(tr("MainWindow"));
    actionOpen->setText(tr("Open..."));
    actionSave_As->setText(tr("Save As..."));
    label_sfinfo->setText(tr("SF_INFO"));
    label_stats->setText(tr("Stats"));
    label_filename->setText(tr("filename"));
    groupBox->setTitle(tr("Effects"));
    radioButton_removedc->setText(tr("Remove DC"));
    radioButton_normalize->setText(tr("Normalize"));
    radioButton_reverse->setText(tr("Reverse"));
    radioButton_echo->setText(tr("Echo"));
    radioButton_changespeed->setText(tr("Change speed"));
    radioButton_amplify->setText(tr("Amplify"));
    radioButton_randomsnips->setText(tr("Random snips"));
    label_9->setText(tr("Remove DC"));
    label_dBnormalize->setText(tr("dB"));
    label->setText(tr("Normalize to:"));
    label_10->setText(tr("Normalize"));
    label_11->setText(tr("Amplify"));
    label_12->setText(tr("1.0"));
    label_13->setText(tr("0.0"));
    label_14->setText(tr("Reverse"));
    label_echonum->setText(tr("Number of echos"));
    label_echodelay->setText(tr("Delay milliseconds"));
    label_echodamp->setText(tr("Amplitude damping reduction %"));
    label_15->setText(tr("Echo"));
    label_echonumval->setText(tr("TextLabel"));
    label_echodelayval->setText(tr("TextLabel"));
    label_echodampval->setText(tr("TextLabel"));
    label_5->setText(tr("Slow"));
    label_6->setText(tr("Fast"));
    label_16->setText(tr("Change speed"));
    label_speedVal->setText(tr("TextLabel"));
    label_7->setText(tr("Random Snips"));
    label_maxlenvalue->setText(tr("400"));
    label_repsvalue->setText(tr("15"));
    label_maxlen->setText(tr("Max Length"));
    label_reps->setText(tr("Snip Reps"));
    label_seconds->setText(tr("Seconds:"));
    label_secondsval->setText(tr("TextLabel"));
    pushButton_quit->setText(tr("Quit"));
    pushButton_open->setText(tr("Open"));
    pushButton_Play->setText(tr("Play"));
    pushButton_save->setText(tr("Save"));
    pushButton_apply->setText(tr("Apply"));
    pushButton_stop->setText(tr("Stop"));
    menuFile->setTitle(tr("File"));
}
