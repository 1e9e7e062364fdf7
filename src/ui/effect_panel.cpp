// The effect panel: radio buttons choose a page and preset its controls, sliders set
// the effect parameters and show them, Apply runs the effect of the current page.
#include "ui/main_window.h"

#include "app/state.h"
#include "effects/effect_list.h"
#include "ui/main_window_form.h"
#include "ui/step_runner.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>

#include <algorithm>
#include <new>

namespace {

// The starting values, which three pages bring their controls back to.
const EffectSettings kStart;

// The window's pages, in the stack's order: each page's effect, and what Apply runs for
// it with the values its page's controls hold as it is clicked. The command line may
// have effects the window has no page for.
struct PageApply {
    const EffectHandler* effect;
    EffectStep (*step)(const MainWindowForm& form);
};
const std::vector<PageApply> kPageApplies{
    {&removeDcEffect, [](const MainWindowForm&) { return removeDcStep(); }},
    {&normalizeEffect,
     [](const MainWindowForm& form) {
         return normalizeStep(form.doubleSpinBox_normalize->value());
     }},
    {&amplifyEffect,
     [](const MainWindowForm& form) { return amplifyStep(form.doubleSpinBox_amplify->value()); }},
    {&reverseEffect, [](const MainWindowForm&) { return reverseStep(); }},
    {&echoEffect, [](const MainWindowForm&) { return echoStep(); }},
    {&speedEffect, [](const MainWindowForm&) { return changeSpeedStep(changeSpeed_rate); }},
    {&snipsEffect,
     [](const MainWindowForm& form) { return randomSnipsStep(form.label_secondsval); }},
};

// Sets an effect parameter from its slider and shows it on the slider's value label.
template <class T, class V> void setShown(T& parameter, V value, QLabel* label) {
    parameter = value;
    label->setNum(parameter);
}

} // namespace

void MainWindow::on_radioButton_removedc_clicked() { form->stackedWidget->setCurrentIndex(0); }

void MainWindow::on_radioButton_normalize_clicked() { form->stackedWidget->setCurrentIndex(1); }

void MainWindow::on_radioButton_amplify_clicked() {
    form->stackedWidget->setCurrentIndex(2);
    form->verticalSlider_amplify->setValue(static_cast<int>(kStart.amplifyPeak * 100.0));
    form->doubleSpinBox_amplify->setValue(kStart.amplifyPeak);
}

void MainWindow::on_radioButton_reverse_clicked() { form->stackedWidget->setCurrentIndex(3); }

// Brings the echo count back to its start and the sliders into line with the delay and damping
// in use; the truncation can move a damping of 0.29 to 0.28.
void MainWindow::on_radioButton_echo_clicked() {
    form->stackedWidget->setCurrentIndex(4);
    form->horizontalSlider_echonum->setValue(kStart.echo.count);
    form->label_echonumval->setNum(echo_num);
    form->horizontalSlider_echodelay->setValue(static_cast<int>(echo_delay));
    form->label_echodelayval->setNum(echo_delay);
    form->horizontalSlider_echodamp->setValue(static_cast<int>(echo_damp * 100.0));
    form->label_echodampval->setNum(echo_damp);
}

void MainWindow::on_radioButton_changespeed_clicked() {
    form->stackedWidget->setCurrentIndex(5);
    form->label_speedVal->setNum(kStart.speedRate);
}

void MainWindow::on_radioButton_randomsnips_clicked() { form->stackedWidget->setCurrentIndex(6); }

void MainWindow::on_horizontalSlider_speedChange_valueChanged(int value) {
    setShown(changeSpeed_rate, value / 10.0, form->label_speedVal);
}

void MainWindow::on_verticalSlider_amplify_valueChanged(int value) {
    form->doubleSpinBox_amplify->setValue(value / 100.0);
}

void MainWindow::on_horizontalSlider_echonum_valueChanged(int value) {
    setShown(echo_num, value, form->label_echonumval);
}

void MainWindow::on_horizontalSlider_echodelay_valueChanged(int value) {
    setShown(echo_delay, value, form->label_echodelayval);
}

void MainWindow::on_horizontalSlider_echodamp_valueChanged(int value) {
    setShown(echo_damp, value * 0.01, form->label_echodampval);
}

void MainWindow::on_horizontalSlider_maxlen_valueChanged(int value) {
    setShown(snip_maxLen, value, form->label_maxlenvalue);
}

void MainWindow::on_horizontalSlider_reps_valueChanged(int value) {
    setShown(snip_reps, value, form->label_repsvalue);
}

void MainWindow::on_pushButton_apply_clicked() {
    const auto page = std::size_t(form->stackedWidget->currentIndex());
    if (steps->showIfRunning())
        return;
    if (page >= kPageApplies.size())
        return;
    const QList<QRadioButton*> effects = form->groupBox->findChildren<QRadioButton*>();
    const auto chosen = std::find_if(effects.begin(), effects.end(),
                                     [](const QRadioButton* radio) { return radio->isChecked(); });
    const EffectHandler& effect = *kPageApplies[page].effect;
    const EffectStep step = kPageApplies[page].step(*form);
    const QString what = tr("Applying %1 to %2")
                             .arg(chosen != effects.end() ? (*chosen)->text() : "")
                             .arg(form->label_filename->text());
    steps->start(what, [this, step, &effect]() -> StepRunner::Finish {
        std::function<void()> publish;
        try {
            publish = step();
        } catch (const std::bad_alloc&) {
            // The result could not be allocated: the processed samples stay as they were.
            return [this] {
                statusBar()->showMessage(
                    tr("Cannot apply the effect: its result does not fit in memory"));
            };
        }
        return [this, publish, &effect] {
            publish();
            // What an earlier Apply said of its empty result goes with a result that is not.
            const auto capitalized = [](const std::string& text) {
                const QString line = QString::fromStdString(text);
                return line.left(1).toUpper() + line.mid(1);
            };
            if (veffect.current().empty() && !vsamps.empty())
                statusBar()->showMessage(capitalized(emptyResultWarning(effect)));
            else if (statusBar()->currentMessage().startsWith(capitalized(kEmptyResult)))
                statusBar()->clearMessage();
        };
    });
}
