/*
 * Polls for the active modal widget with zero-length timers and runs the next step on each new
 * one. The polling goes on inside the modal loops that the windows run, which is how a step gets
 * its turn while the test is blocked in exec().
 */
#include "tests/support/modal_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

TModal_Answer::TModal_Answer(std::vector<TStep> steps)
    : steps_(std::move(steps)), open_at_start_(QApplication::activeModalWidget()), context_(std::make_unique<QObject>())
{
    // The context object owns the pending call: when it is destroyed with the answerer, no poll
    // fires on a dead object.
    QTimer::singleShot(0, context_.get(), [this] { Poll(); });
}

TModal_Answer::~TModal_Answer() = default;

void TModal_Answer::Poll()
{
    if (Done()) return;
    QWidget* modal = QApplication::activeModalWidget();
    const bool known = modal && (modal == open_at_start_ ||
                                 std::find(handled_.begin(), handled_.end(), modal) != handled_.end());
    if (modal && !known && modal->isVisible()) {
        // The widget is marked and the step counted before the step runs, so a nested poll neither
        // answers the same window twice nor repeats the step.
        handled_.emplace_back(modal);
        const int step = next_++;
        // A fresh timer: the step may run a modal loop in which the next step must answer.
        QTimer::singleShot(0, context_.get(), [this] { Poll(); });
        steps_[static_cast<size_t>(step)](*modal);
        return;
    }
    QTimer::singleShot(0, context_.get(), [this] { Poll(); });
}

TModal_Answer::TStep Press_Key(Qt::Key key)
{
    return [key](QWidget& w) {
        QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
        QTest::keyClick(target, key);
    };
}

TModal_Answer::TStep Click_Button(QMessageBox::StandardButton button)
{
    return [button](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        QAbstractButton* b = box ? box->button(button) : nullptr;
        if (b) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        ADD_FAILURE() << "no such button on " << w.objectName().toStdString();
        // Closes the dialog despite the failure, or its modal loop would keep the test waiting.
        if (auto* dlg = qobject_cast<QDialog*>(&w)) dlg->reject();
    };
}

TModal_Answer::TStep Accept_Dialog()
{
    return [](QWidget& w) {
        if (auto* dlg = qobject_cast<QDialog*>(&w)) dlg->accept();
        else w.close();
    };
}

TModal_Answer::TStep Read_Text(QString& text, TModal_Answer::TStep next)
{
    // The caller's string is held by reference and must live until the step has run.
    return [&text, next = std::move(next)](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        text = box ? box->text() : w.windowTitle();
        if (next) next(w);
    };
}
