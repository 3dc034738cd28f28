/*
 * Holds the one installed UI port and a built-in service port that logs what it is asked and
 * refuses. Callers go through Current_Ui_Port, which chooses anew at each call.
 */
#include "ui_port.h"

#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"

using namespace Qt::StringLiterals;

namespace {

// The static inside the function is created at first use, so installing a port does not depend on
// the initialisation order of other globals.
std::unique_ptr<TUi_Port>& Installed_Port()
{
    static std::unique_ptr<TUi_Port> port;
    return port;
}

void Log_Answer(const QString& what, const QString& text, const QString& answer)
{
    Write_Log(u"Service UI: "_s + what + u" \""_s + text + u"\" answered "_s + answer);
}

}  // namespace

bool TService_Ui_Port::Ask_Params(const QString& title, const QStringList&, QStringList&)
{
    Log_Answer(u"parameters"_s, title, u"Cancel"_s);
    return false;
}

bool TService_Ui_Port::Confirm(const QString& question)
{
    Log_Answer(u"confirm"_s, question, u"No"_s);
    return false;
}

bool TService_Ui_Port::Show_Window(const QString& name)
{
    Log_Answer(u"window"_s, name, u"Cancel"_s);
    return false;
}

void TService_Ui_Port::Show_Message(const QString& text)
{
    Write_Log(u"Service UI: message \""_s + text + u"\""_s);
}

TUi_Port& Current_Ui_Port()
{
    static TService_Ui_Port service;
    TUi_Port* installed = Installed_Port().get();
    return Run_As_Service || !installed ? static_cast<TUi_Port&>(service) : *installed;
}

std::unique_ptr<TUi_Port> Set_Ui_Port(std::unique_ptr<TUi_Port> port)
{
    // After the swap the parameter holds the former port, so its ownership passes to the caller.
    std::swap(Installed_Port(), port);
    return port;
}
