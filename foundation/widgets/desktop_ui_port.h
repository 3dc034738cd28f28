#pragma once

#include "foundation/log/ui_port.h"

#include <functional>

class QWidget;

// The desktop's answers: confirmations and messages as message boxes; the parameter questions
// through the dialogs the table screens install; window questions answer Cancel until their
// windows exist. Off the main thread it answers as the service does (no widget may be made
// there).
class TDesktop_Ui_Port : public TUi_Port {
public:
    using TUi_Port::Confirm;
    bool Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars) override;
    bool Ask_Batch_Params(const TBatch_Params_Question& question, QVariantList& Result_Vars) override;
    TUi_Answer Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon icon) override;
    bool Show_Window(const QString& name) override;
    // Through the table view the table screens install; without it as the service answers.
    bool Show_Table_View(const TTable_View_Question& question) override;
    void Show_Message(const QString& text) override;
    // A modal window or the active window, other than the server's own window.
    bool User_Window_Active() const override;

private:
    TService_Ui_Port service_;
};

// Marks the server's own main window: being active, it is no window the user opened.
void Mark_Server_Window(QWidget& window);
bool Is_Server_Window(const QWidget* widget);

// The parameter dialogs of the desktop (installed by the table screens; none: the question is
// answered Cancel with a log line). Each shows its dialog modally and returns whether it was
// confirmed, with the values.
using TTbl_Params_Dialog_Fn = std::function<bool(const TTbl_Params_Question&, QVariantList&)>;
using TBatch_Params_Dialog_Fn = std::function<bool(const TBatch_Params_Question&, QVariantList&)>;
void Set_Tbl_Params_Dialog(TTbl_Params_Dialog_Fn dialog);
void Set_Batch_Params_Dialog(TBatch_Params_Dialog_Fn dialog);
// The table view of the desktop (installed by the table screens): shows it modally, true once it
// was shown and closed.
using TTable_View_Fn = std::function<bool(const TTable_View_Question&)>;
void Set_Table_View_Window(TTable_View_Fn window);

// Installs the desktop port as the process's UI port.
void Install_Desktop_Ui_Port();
