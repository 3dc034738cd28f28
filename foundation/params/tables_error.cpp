/*
 * Sends one error text to the operator, the error log or the message table, as a global mode
 * selects; the caller gets no result back.
 */
#include "tables_error.h"

#include "messages.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"

int Value_Err_Msg_Mode = 0;
QString Error_Msg_Prefix;

void Tables_Error(const QString& text)
{
    const QString full_text = text + QStringLiteral(" : ") + Error_Msg_Prefix;
    switch (Value_Err_Msg_Mode) {
    case 0:
        Show_Or_Log_Msg(full_text);
        break;
    case 1:
        Write_Err_Log(full_text, Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("Tables error"), 9999, true));
        break;
    case 2:
        Insert_Message(0, Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("Tables error"), 9999, true), full_text,
                       Now());
        break;
    // Any other mode drops the error silently, so a new mode needs its own case here.
    default:
        break;
    }
}
