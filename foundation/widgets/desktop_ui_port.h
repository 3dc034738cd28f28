#pragma once

#include "foundation/log/ui_port.h"

class QWidget;

// The desktop's answers: confirmations and messages as message boxes; parameter and window
// questions answer Cancel until their windows exist. Off the main thread it answers as the
// service does (no widget may be made there).
class TDesktop_Ui_Port : public TUi_Port {
public:
    using TUi_Port::Confirm;
    bool Ask_Params(const QString& title, const QStringList& names, QStringList& values) override;
    TUi_Answer Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon icon) override;
    bool Show_Window(const QString& name) override;
    void Show_Message(const QString& text) override;
    // A modal window or the active window, other than the server's own window.
    bool User_Window_Active() const override;

private:
    TService_Ui_Port service_;
};

// Marks the server's own main window: being active, it is no window the user opened.
void Mark_Server_Window(QWidget& window);
bool Is_Server_Window(const QWidget* widget);

// Installs the desktop port as the process's UI port.
void Install_Desktop_Ui_Port();
