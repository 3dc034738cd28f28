/*
 * Runs the common part of a modal parameter dialog, while derived classes supply the set-up, the
 * OK handling and the clearing of values. Showing the dialog starts the clock and, when set-up is
 * due, builds the lines through FormShow. An exception there goes to Fail, which keeps it in Error
 * and closes the dialog later, so that Show_Modal can raise it to the caller once exec has
 * returned.
 */
#include "dictionary/views/param_dialog.h"

#include "foundation/log/log_files.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

int TParam_Dialog::Show_Modal()
{
    const QPointer<TParam_Dialog> self(this);
    Error = nullptr;
    const int result = exec();
    // The dialog can be destroyed while exec runs its event loop; members may then no longer be
    // touched, and the caller gets a plain Rejected.
    if (!self) return QDialog::Rejected;
    if (Error) {
        // Error is emptied before the throw, so the member does not keep the exception alive after
        // the caller has handled it.
        const std::exception_ptr error = Error;
        Error = nullptr;
        std::rethrow_exception(error);
    }
    return result;
}

bool TParam_Dialog::On_Screen(int number) const
{
    // Hidden lines count too, because they stay in Param_Lines.
    return std::any_of(Param_Lines.begin(), Param_Lines.end(),
                       [number](const auto& line) { return line->Def.Param_No == number; });
}

void TParam_Dialog::Clear_Old_params()
{
    // The controls have the parameter box as their parent, so they are deleted while the line
    // objects still hold the pointers to them.
    for (auto& line : Param_Lines) line->Free_Ctrls();
    Param_Lines.clear();
}

void TParam_Dialog::Btn_CANCELClick(QObject*)
{
    reject();
}

void TParam_Dialog::Make_Buttons_And_Status(int first_panel_width)
{
    Btn_Ok = new TZU_PIC_BTN(this);
    Btn_Ok->setObjectName(u"Btn_Ok"_s);
    Btn_Ok->setText(u"OK"_s);
    Btn_Ok->Btn_Kind = u"OK"_s;
    Btn_Ok->setDefault(true);
    Btn_Ok->OnClick = [this](QObject* sender) { Btn_OkClick(sender); };
    Btn_CANCEL = new TZU_PIC_BTN(this);
    Btn_CANCEL->setObjectName(u"Btn_CANCEL"_s);
    Btn_CANCEL->setText(u"Cancel"_s);
    Btn_CANCEL->Btn_Kind = u"CANCEL"_s;
    Btn_CANCEL->OnClick = [this](QObject* sender) { Btn_CANCELClick(sender); };

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->Add_Panel(first_panel_width);
    StatusBar1->Add_Panel(140);
    StatusBar1->Add_Panel(140);
    Timer1 = new QTimer(this);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Show_Clock(); });
}

void TParam_Dialog::Place_Box_And_Buttons(int y)
{
    // Laid out from the bottom up: with a height of 400 the status bar starts at 378 and the
    // buttons at 342, so a box at y = 50 gets 342 - 5 - 50 = 287 pixels. The box never shrinks
    // below 40, even if it then reaches under the buttons.
    const int status_top = height() - 22;
    const int buttons_top = status_top - 36;
    Sb_Params->setGeometry(Margin, y, width() - 2 * Margin, std::max(40, buttons_top - Margin - y));
    Btn_Ok->setGeometry(Margin, buttons_top, 90, 30);
    Btn_CANCEL->setGeometry(width() - Margin - 90, buttons_top, 90, 30);
    StatusBar1->setGeometry(0, status_top, width(), 22);
}

TParam_Line_Obj& TParam_Dialog::Add_Param_Line(const TParam_Prompt& prompt, const TParam_Policy& policy,
                                               const TParam_Templates& templates)
{
    // The size is read before the new line is added, so the first line gets index 0.
    Param_Lines.push_back(Build_Param_Line_Ctrls(Sb_Params->Content(), int(Param_Lines.size()),
                                                 Param_Line_Def(prompt, policy), policy, templates));
    return *Param_Lines.back();
}

void TParam_Dialog::Chain_Line_Tabs(QWidget* previous)
{
    for (const auto& line : Param_Lines) {
        QWidget* input = line->Input();
        // A skipped line leaves previous as it was, so the tab chain joins its neighbours
        // directly.
        if (!input || line->Hidden) continue;
        if (previous) setTabOrder(previous, input);
        previous = input;
    }
}

std::vector<TParam_Line_Def> TParam_Dialog::Line_Defs() const
{
    std::vector<TParam_Line_Def> defs;
    for (const auto& line : Param_Lines) defs.push_back(line->Def);
    return defs;
}

std::vector<TParam_Input_Value> TParam_Dialog::Line_Inputs() const
{
    std::vector<TParam_Input_Value> inputs;
    for (const auto& line : Param_Lines) inputs.push_back(line->Read());
    return inputs;
}

void TParam_Dialog::Fail(std::exception_ptr error)
{
    Error = std::move(error);
    // The log text is not built from the argument, so Fail has to be called inside the catch
    // block, while the exception is still the current one.
    Write_Log(Log_Name() + u": "_s + Current_Exception_Log_Text());
    Clear_Values();
    // Closed from the event loop: the dialog may be failing inside its own show.
    QMetaObject::invokeMethod(this, [this] { QDialog::done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void TParam_Dialog::Show_Clock()
{
    const TDateTime now = Now();
    StatusBar1->Set_Panel_Text(1, Date_To_Str(now));
    StatusBar1->Set_Panel_Text(2, Time_To_Str(now));
}

void TParam_Dialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Show_Clock();
    Timer1->start();
    // The clock restarts at every show, but lines already built are kept until the derived class
    // asks for a new set-up.
    if (!Needs_Set_Up()) return;
    try {
        FormShow();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TParam_Dialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event also arrives when the window loses activation; only gaining it refreshes the
    // clock.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Show_Clock();
}
