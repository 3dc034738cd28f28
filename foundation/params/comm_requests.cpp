/*
 * Queues communication requests as rows of ZU_COMM_REQ and removes them when they are done. Adding
 * one works out the creating terminal, picks a number from the plant's own block and inserts the
 * row; the same number later closes the request. Closing turns the stored row into a message for
 * its creator and then deletes it. The sign of the stored terminal links both ends: zero or a
 * negative one gets no message.
 */
#include "comm_requests.h"

#include "code_tables.h"
#include "messages.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"

namespace {

// The terminal of the creator: the logged-in user, else minus the configured terminal.
int Creator_Terminal()
{
    // A user number above 0 can receive the closing message. The configured terminal is negated,
    // so Message_To_Creator passes it over: with no user and terminal 12 the row holds -12.
    if (Current_User != 0) return Current_User;
    return -Get_Ini_Int(QStringLiteral("general"), QStringLiteral("Terminal"), 0, true);
}

int Next_Request_Number(int plant)
{
    const int first = plant * Comm_Request_Block_Size;
    const int top = first + Comm_Request_Block_Size - 1;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select MAX(CRQ_NUMBER) as LAST_NUMBER from ZU_COMM_REQ "
                                 "where CRQ_NUMBER >= :FIRST and CRQ_NUMBER <= :TOP"));
    q.ParamByName(QStringLiteral("FIRST")).SetAsInteger(first);
    q.ParamByName(QStringLiteral("TOP")).SetAsInteger(top);
    q.Open();
    const TField& last_field = q.FieldByName(QStringLiteral("LAST_NUMBER"));
    // MAX over no rows still yields one row holding null, so the null test is what catches an
    // empty block. The block then counts as if its first number were taken: plant 2 starts at
    // 2001.
    const int last = q.IsEmpty() || last_field.IsNull() ? first : last_field.AsInteger();
    // Keeps the number inside the plant's block: 2005 is followed by 2006, and 2999 by 2000.
    return last == top ? first : last + 1;
}

QString Operation_Text(int op_code)
{
    const int table = Get_Ini_Int(QStringLiteral("COMM"), QStringLiteral("OP_CODE_TBL"), 0, true);
    // A table number below 1 means none is configured; operation 4 then reads "Operation Type 4",
    // with the leading words translated.
    if (table >= 1) {
        QString description;
        Get_Cached_Values_Desc(table, op_code, description);
        return description;
    }
    return Translate(QStringLiteral("Operation Type ")) + QString::number(op_code);
}

QString Station_Description(int station)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select B_P_NAME from ZU_BR_PL where B_P_NUM = :STATION"));
    q.ParamByName(QStringLiteral("STATION")).SetAsInteger(station);
    q.Open();
    if (q.IsEmpty()) return QString::number(station);
    return q.FieldSTRByName(QStringLiteral("B_P_NAME")).GetAsString();
}

void Message_To_Creator(int request_number, int result)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3 "
                                 "from ZU_COMM_REQ where CRQ_NUMBER = :NUMBER"));
    q.ParamByName(QStringLiteral("NUMBER")).SetAsInteger(request_number);
    q.Open();
    if (q.IsEmpty()) return;
    const int terminal = q.FieldByName(QStringLiteral("CRQ_TERMINAL")).AsInteger();
    if (terminal <= 0) return;
    QString text = Operation_Text(q.FieldByName(QStringLiteral("CRQ_OP_CODE")).AsInteger()) + ' ' +
                   q.FieldSTRByName(QStringLiteral("CRQ_PARAM1")).GetAsString() + '/' +
                   q.FieldSTRByName(QStringLiteral("CRQ_PARAM2")).GetAsString() + '/' +
                   q.FieldSTRByName(QStringLiteral("CRQ_PARAM3")).GetAsString() + ' ' +
                   Translate(QStringLiteral("Station : ")) +
                   Station_Description(q.FieldByName(QStringLiteral("CRQ_STATION")).AsInteger());
    if (result == 1) text = Translate(QStringLiteral("Success :")) + text;
    else if (result == 2) text = Translate(QStringLiteral("Fail :")) + text;
    const int message_type = Get_Ini_Int(QStringLiteral("COMM"), QStringLiteral("MSG_TYPE"), 9999, true);
    Insert_Message(terminal, message_type, text, Now());
}

}  // namespace

int Add_Comm_Request(int station, int op_code, const QString& param1, TDateTime due_time,
                     const QString& param2, const QString& param3)
{
    const int plant = Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("PLANT"), 0, true);
    const int terminal = Creator_Terminal();
    // One clock reading serves both the due-time test and CRQ_CREATE. Times count in days: at noon
    // on the 10th, station 5 gets a request only if it was due before noon on the 9th. Station 0
    // or below skips the test.
    const TDateTime now = Now();
    // A single station is asked only for work due more than a day ago.
    if (station > 0 && due_time >= now - 1) return 0;

    const int number = Next_Request_Number(plant);
    // Only the insert is covered here; an error while picking the number reaches the caller.
    try {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral(
            "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_TERMINAL, CRQ_CREATE, CRQ_DO, CRQ_STATION, CRQ_OP_CODE, "
            "CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3, CRQ_RETRIES) "
            "values (:NUMBER, :TERMINAL, :CREATE, :DO, :STATION, :OP_CODE, :PARAM1, :PARAM2, :PARAM3, :RETRIES)"));
        q.ParamByName(QStringLiteral("NUMBER")).SetAsInteger(number);
        q.ParamByName(QStringLiteral("TERMINAL")).SetAsInteger(terminal);
        q.ParamByName(QStringLiteral("CREATE")).SetAsDateTime(now);
        q.ParamByName(QStringLiteral("DO")).SetAsDateTime(due_time);
        q.ParamByName(QStringLiteral("STATION")).SetAsInteger(station);
        q.ParamByName(QStringLiteral("OP_CODE")).SetAsInteger(op_code);
        q.ParamByName(QStringLiteral("PARAM1")).SetAsString(param1);
        q.ParamByName(QStringLiteral("PARAM2")).SetAsString(param2);
        q.ParamByName(QStringLiteral("PARAM3")).SetAsString(param3);
        q.ParamByName(QStringLiteral("RETRIES")).SetAsInteger(3);
        q.ExecSQL();
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("QV_WOLK ERROR11 ,excp:") + Exception_Text(e), Comm_Request_Error_Code);
        return 0;
    }
    return number;
}

void Finish_Comm_Request(int request_number, int result)
{
    // The message comes first because it is built from the row deleted below; if it raises, the
    // row stays. A result of 0 or less deletes without a message.
    if (result > 0) Message_To_Creator(request_number, result);
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("delete from ZU_COMM_REQ where CRQ_NUMBER = :NUMBER"));
    q.ParamByName(QStringLiteral("NUMBER")).SetAsInteger(request_number);
    q.ExecSQL();
}
