#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// What a screen of the table machinery asks or shows. In the server no one answers: the
// service port says Cancel or No and writes one general-log line per question. The desktop
// installs its own port, which its dialogs implement; the service port stays in use while the
// process runs as the service (Run_As_Service), whatever port is installed. In_Service_Mode,
// which the desktop also sets once initialised, does not decide it.
class TUi_Port {
public:
    virtual ~TUi_Port() = default;
    // Parameter values for a screen; false = Cancel (the values are then not to be used).
    virtual bool Ask_Params(const QString& title, const QStringList& names, QStringList& values) = 0;
    // A yes/no question; false = No.
    virtual bool Confirm(const QString& question) = 0;
    // Shows a window modally; false = Cancel (nothing was confirmed).
    virtual bool Show_Window(const QString& name) = 0;
    virtual void Show_Message(const QString& text) = 0;
};

class TService_Ui_Port : public TUi_Port {
public:
    bool Ask_Params(const QString& title, const QStringList& names, QStringList& values) override;
    bool Confirm(const QString& question) override;
    bool Show_Window(const QString& name) override;
    void Show_Message(const QString& text) override;
};

// The port of the process: the service port in the service (Run_As_Service) or when no other
// port is installed.
TUi_Port& Current_Ui_Port();
// Installs the desktop's port (nullptr: none); returns the one installed before.
std::unique_ptr<TUi_Port> Set_Ui_Port(std::unique_ptr<TUi_Port> port);
