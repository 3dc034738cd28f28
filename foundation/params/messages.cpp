/*
 * Stores one message row for a terminal, numbered from a shared counter. The number is drawn
 * before the insert because it is both a column of the row and the result.
 */
#include "messages.h"

#include "counters.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"

int Insert_Message(int destination, int message_type, const QString& text, TDateTime to_do_date)
{
    const int number = Next_Counter(0, 90);
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "insert into ZU_MESSAGES (MSG_NUMBER, MSG_ENTER_BY, MSG_DESTINATION, MSG_ENTER_DATE, MSG_TO_DO_DATE, "
        "MSG_TYPE, MSG_DESCRIPTION, MSG_OPER_DATE, MSG_CREATED_BY, MSG_OPER_DESCRIPTION, MSG_STATUS) "
        "values (:NUMBER, :ENTER_BY, :DESTINATION, :ENTER_DATE, :TO_DO_DATE, :TYPE, :DESCRIPTION, :OPER_DATE, "
        ":CREATED_BY, :OPER_DESCRIPTION, :STATUS)"));
    q.ParamByName(QStringLiteral("NUMBER")).SetAsInteger(number);
    // Current_User is 0 when nobody is logged in, and the row then carries 0 as its sender.
    q.ParamByName(QStringLiteral("ENTER_BY")).SetAsInteger(Current_User);
    q.ParamByName(QStringLiteral("DESTINATION")).SetAsInteger(destination);
    q.ParamByName(QStringLiteral("ENTER_DATE")).SetAsDateTime(Now());
    q.ParamByName(QStringLiteral("TO_DO_DATE")).SetAsDateTime(to_do_date);
    q.ParamByName(QStringLiteral("TYPE")).SetAsInteger(message_type);
    // The cut comes before the blanks are dropped, so a 300-character text with a blank at
    // position 250 is stored with fewer than 250 characters.
    q.ParamByName(QStringLiteral("DESCRIPTION")).SetAsString(text.left(Message_Text_Limit));  // drops trailing blanks
    q.ParamByName(QStringLiteral("OPER_DATE")).SetAsDateTime(0);
    q.ParamByName(QStringLiteral("CREATED_BY")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("OPER_DESCRIPTION")).SetAsString(QStringLiteral(""));
    q.ParamByName(QStringLiteral("STATUS")).SetAsInteger(0);
    q.ExecSQL();
    return number;
}
