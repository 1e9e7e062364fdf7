#pragma once

class QAction;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QStatusBar;
class QWidget;

// The fixed widget tree of the main window, at absolute positions. The record holds a
// pointer to every widget, named like its object name and declared in creation order;
// it owns none of them: they are children of the window.
class MainWindowForm {
  public:
    QAction* actionOpen;
    QAction* actionSave_As;
    QWidget* centralwidget;
    QPlainTextEdit* plainTextEdit_sfinfo;
    QPlainTextEdit* plainTextEdit_stats;
    QLabel* label_sfinfo;
    QLabel* label_stats;
    QLabel* label_filename;
    QGroupBox* groupBox;
    QRadioButton* radioButton_removedc;
    QRadioButton* radioButton_normalize;
    QRadioButton* radioButton_reverse;
    QRadioButton* radioButton_echo;
    QRadioButton* radioButton_changespeed;
    QRadioButton* radioButton_amplify;
    QRadioButton* radioButton_randomsnips;
    QStackedWidget* stackedWidget;
    QWidget* removedc;
    QLabel* label_9;
    QWidget* normalize;
    QLabel* label_dBnormalize;
    QDoubleSpinBox* doubleSpinBox_normalize;
    QLabel* label;
    QLabel* label_10;
    QWidget* amplify;
    QSlider* verticalSlider_amplify;
    QLabel* label_11;
    QLabel* label_12;
    QLabel* label_13;
    QDoubleSpinBox* doubleSpinBox_amplify;
    QWidget* reverse;
    QLabel* label_14;
    QWidget* echo;
    QSlider* horizontalSlider_echonum;
    QSlider* horizontalSlider_echodamp;
    QLabel* label_echonum;
    QSlider* horizontalSlider_echodelay;
    QLabel* label_echodelay;
    QLabel* label_echodamp;
    QLabel* label_15;
    QLabel* label_echonumval;
    QLabel* label_echodelayval;
    QLabel* label_echodampval;
    QWidget* changespeed;
    QSlider* horizontalSlider_speedChange;
    QLabel* label_5;
    QLabel* label_6;
    QLabel* label_16;
    QLabel* label_speedVal;
    QWidget* page;
    QLabel* label_7;
    QSlider* horizontalSlider_maxlen;
    QSlider* horizontalSlider_reps;
    QLabel* label_maxlenvalue;
    QLabel* label_repsvalue;
    QLabel* label_maxlen;
    QLabel* label_reps;
    QLabel* label_seconds;
    QLabel* label_secondsval;
    QPushButton* pushButton_quit;
    QPushButton* pushButton_open;
    QPushButton* pushButton_Play;
    QPushButton* pushButton_save;
    QPushButton* pushButton_apply;
    QPushButton* pushButton_stop;
    QMenuBar* menubar;
    QMenu* menuFile;
    QStatusBar* statusbar;

    // Builds the whole tree onto `window`, sets its texts, and connects the window's
    // on_<objectName>_<signal> slots as the last step, so that nothing set while
    // building reaches a slot.
    void setupForm(QMainWindow* window);
    // Sets every user-visible text through the translation function.
    void retranslateForm(QMainWindow* window);
};
