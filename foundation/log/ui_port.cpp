/*
 * Answers the questions of windows when no user can, and chooses the port that handles them.
 * Callers take a port from Current_Ui_Port and ask through it; the service port declines and
 * leaves one general-log line per question through Log_Answer. The installed port is shared state,
 * read and swapped under Process_Lock.
 */
#include "ui_port.h"

#include "log_files.h"
#include "operator_messages.h"

#include "../util/process_lock.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TUi_Port>& Installed_Port()
{
    // Built on first use, so it is ready even for calls during static initialisation. Callers hold
    // Process_Lock.
    static std::unique_ptr<TUi_Port> port;
    return port;
}

void Log_Answer(const QString& what, const QString& text, const QString& answer)
{
    // A declined confirmation reads: Service UI: confirm "Delete?" answered No.
    Write_Log(u"Service UI: "_s + what + u" \""_s + text + u"\" answered "_s + answer);
}

}  // namespace

bool TUi_Port::Confirm(const QString& question)
{
    return Confirm(question, TUi_Buttons::Yes_No, TUi_Icon::Question) == TUi_Answer::Yes;
}

TUi_Answer TUi_Port::Confirm(const QString& question, TUi_Buttons buttons)
{
    return Confirm(question, buttons, TUi_Icon::Question);
}

TUi_Answer Declining_Answer(TUi_Buttons buttons)
{
    // Yes_No is the one set without Cancel; another such set would need its own case here, or it
    // would be answered with a button it lacks.
    return buttons == TUi_Buttons::Yes_No ? TUi_Answer::No : TUi_Answer::Cancel;
}

QString Ui_Answer_Name(TUi_Answer answer)
{
    switch (answer) {
    case TUi_Answer::Yes: return u"Yes"_s;
    case TUi_Answer::No: return u"No"_s;
    case TUi_Answer::Ok: return u"OK"_s;
    case TUi_Answer::Cancel: break;
    }
    return u"Cancel"_s;
}

QString Question_Title(const TTbl_Params_Question& question)
{
    return u"Frm_Get_Tbl_Params "_s + QString::number(question.TblDEfId);
}

QString Question_Title(const TBatch_Params_Question& question)
{
    return u"Batch operation "_s + QString::number(question.BatchId);
}

QString Question_Title(const TTable_View_Question& question)
{
    return u"View Table "_s + QString::number(question.Tbl_Def_No);
}

bool TService_Ui_Port::Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars)
{
    Log_Answer(u"parameters"_s, Question_Title(question), u"Cancel"_s);
    // Emptied so that values the caller left in the list are not taken for answers.
    result_vars.clear();
    return false;
}

bool TService_Ui_Port::Ask_Batch_Params(const TBatch_Params_Question& question, QVariantList& Result_Vars)
{
    Log_Answer(u"parameters"_s, Question_Title(question), u"Cancel"_s);
    Result_Vars.clear();
    return false;
}

TUi_Answer TService_Ui_Port::Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon)
{
    const TUi_Answer answer = Declining_Answer(buttons);
    Log_Answer(u"confirm"_s, question, Ui_Answer_Name(answer));
    return answer;
}

bool TUi_Port::Show_Table_View(const TTable_View_Question& question)
{
    Log_Answer(u"window"_s, Question_Title(question), u"Cancel"_s);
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
    TUi_Port* installed = nullptr;
    {
        TProcess_Guard guard(Process_Lock());
        installed = Installed_Port().get();
    }
    // The reference is used after the lock is released: whoever swaps the installed port out
    // receives it from Set_Ui_Port and must keep it alive until no call uses it.
    return Run_As_Service || !installed ? static_cast<TUi_Port&>(service) : *installed;
}

std::unique_ptr<TUi_Port> Set_Ui_Port(std::unique_ptr<TUi_Port> port)
{
    TProcess_Guard guard(Process_Lock());
    std::swap(Installed_Port(), port);
    return port;
}
