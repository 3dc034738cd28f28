/*
 * Answers the program's questions and messages with windows when called on the main thread of a
 * widget application, and hands them to the service port otherwise. Table screens supply their
 * dialogs through the setter functions, which store them in function-local statics shared by the
 * process. A question whose window is not installed is logged and declined. Server windows carry a
 * property on their top-level widget, which lets User_Window_Active tell them from windows the
 * user opened.
 */
#include "desktop_ui_port.h"

#include "foundation/log/log_files.h"
#include "foundation/util/app_info.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr char Server_Window_Property[] = "qv_server_window";

// The function-local static is created on first use, so a dialog can be installed during start-up
// regardless of the order in which files are initialised. The two accessors below work the same
// way.
TTbl_Params_Dialog_Fn& Tbl_Params_Dialog()
{
    static TTbl_Params_Dialog_Fn dialog;
    return dialog;
}

TTable_View_Fn& Table_View_Window()
{
    static TTable_View_Fn window;
    return window;
}

TBatch_Params_Dialog_Fn& Batch_Params_Dialog()
{
    static TBatch_Params_Dialog_Fn dialog;
    return dialog;
}

bool On_Gui_Thread()
{
    // The cast fails for a plain QCoreApplication, so a process without widgets takes the
    // service's answers even on its main thread.
    const QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

QMessageBox::Icon Box_Icon(TUi_Icon icon)
{
    switch (icon) {
    case TUi_Icon::Information: return QMessageBox::Information;
    case TUi_Icon::Warning: return QMessageBox::Warning;
    case TUi_Icon::Error: return QMessageBox::Critical;
    // Question leaves the switch for the return below, which also catches a value outside the
    // enum.
    case TUi_Icon::Question: break;
    }
    return QMessageBox::Question;
}

QMessageBox::StandardButtons Box_Buttons(TUi_Buttons buttons)
{
    switch (buttons) {
    case TUi_Buttons::Yes_No: return QMessageBox::Yes | QMessageBox::No;
    case TUi_Buttons::Yes_Cancel: return QMessageBox::Yes | QMessageBox::Cancel;
    case TUi_Buttons::Ok_Cancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TUi_Buttons::Yes_No_Cancel: break;
    }
    return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
}

void Log_Unavailable(const QString& what, const QString& text)
{
    Write_Log(u"Desktop UI: "_s + what + u" \""_s + text + u"\" has no window yet, answered Cancel"_s);
}

}  // namespace

bool TDesktop_Ui_Port::Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars)
{
    if (!On_Gui_Thread()) return service_.Ask_Tbl_Params(question, result_vars);
    // A copy: the dialog may install another while it is shown.
    const TTbl_Params_Dialog_Fn dialog = Tbl_Params_Dialog();
    if (dialog) {
        if (dialog(question, result_vars)) return true;
        // A dialog may have filled in some values before it was cancelled; clearing them keeps a
        // declined question from returning half an answer.
        result_vars.clear();
        return false;
    }
    Log_Unavailable(u"parameters"_s, Question_Title(question));
    result_vars.clear();
    return false;
}

bool TDesktop_Ui_Port::Ask_Batch_Params(const TBatch_Params_Question& question, QVariantList& Result_Vars)
{
    if (!On_Gui_Thread()) return service_.Ask_Batch_Params(question, Result_Vars);
    // Copied for the same reason as in Ask_Tbl_Params: the stored function can be replaced while
    // this one runs.
    const TBatch_Params_Dialog_Fn dialog = Batch_Params_Dialog();
    if (dialog) {
        if (dialog(question, Result_Vars)) return true;
        Result_Vars.clear();
        return false;
    }
    Log_Unavailable(u"parameters"_s, Question_Title(question));
    Result_Vars.clear();
    return false;
}

void Set_Tbl_Params_Dialog(TTbl_Params_Dialog_Fn dialog)
{
    Tbl_Params_Dialog() = std::move(dialog);
}

void Set_Batch_Params_Dialog(TBatch_Params_Dialog_Fn dialog)
{
    Batch_Params_Dialog() = std::move(dialog);
}

void Set_Table_View_Window(TTable_View_Fn window)
{
    Table_View_Window() = std::move(window);
}

TUi_Answer TDesktop_Ui_Port::Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon icon)
{
    if (!On_Gui_Thread()) return service_.Confirm(question, buttons, icon);
    QMessageBox box(Box_Icon(icon), Application_Title(), question, Box_Buttons(buttons));
    box.setObjectName(u"Ui_Confirm"_s);
    // Enter confirms: Ok for Ok_Cancel, Yes for the other three sets, which all contain Yes.
    box.setDefaultButton(buttons == TUi_Buttons::Ok_Cancel ? QMessageBox::Ok : QMessageBox::Yes);
    // Escape and the close button give the declining answer.
    box.setEscapeButton(buttons == TUi_Buttons::Yes_No ? QMessageBox::No : QMessageBox::Cancel);
    box.exec();
    // The clicked button is mapped back to its standard value; a box that ended without one of
    // these four falls to the declining answer for the set.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes: return TUi_Answer::Yes;
    case QMessageBox::No: return TUi_Answer::No;
    case QMessageBox::Ok: return TUi_Answer::Ok;
    case QMessageBox::Cancel: return TUi_Answer::Cancel;
    default: return Declining_Answer(buttons);
    }
}

bool TDesktop_Ui_Port::Show_Table_View(const TTable_View_Question& question)
{
    if (!On_Gui_Thread()) return service_.Show_Table_View(question);
    const TTable_View_Fn window = Table_View_Window();
    if (window) return window(question);
    Log_Unavailable(u"window"_s, Question_Title(question));
    return false;
}

bool TDesktop_Ui_Port::Show_Window(const QString& name)
{
    if (!On_Gui_Thread()) return service_.Show_Window(name);
    // Windows asked for by name have no installable function here, so on the main thread the
    // request is logged and refused.
    Log_Unavailable(u"window"_s, name);
    return false;
}

void TDesktop_Ui_Port::Show_Message(const QString& text)
{
    if (!On_Gui_Thread()) {
        service_.Show_Message(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Application_Title(), text, QMessageBox::Ok);
    box.setObjectName(u"Ui_Message"_s);
    box.exec();
}

bool TDesktop_Ui_Port::User_Window_Active() const
{
    // Widgets may be queried only on the main thread, so elsewhere the answer is false.
    if (!On_Gui_Thread()) return false;
    // A modal window decides alone: if it is the server's, the answer is false without looking at
    // the active window.
    if (const QWidget* modal = QApplication::activeModalWidget()) return !Is_Server_Window(modal);
    const QWidget* active = QApplication::activeWindow();
    return active && !Is_Server_Window(active);
}

void Mark_Server_Window(QWidget& window)
{
    // The mark goes on the top-level window, so Is_Server_Window recognises any widget inside it
    // as well.
    window.window()->setProperty(Server_Window_Property, true);
}

bool Is_Server_Window(const QWidget* widget)
{
    return widget && widget->window()->property(Server_Window_Property).toBool();
}

void Install_Desktop_Ui_Port()
{
    Set_Ui_Port(std::make_unique<TDesktop_Ui_Port>());
}
