#pragma once

#include <QString>

// How Tables_Error reports: 0 message (box or log line), 1 error-log line, 2 a ZU_MESSAGES row.
// Service mode sets 1.
extern int Value_Err_Msg_Mode;
// Appended to every table error ("text : prefix"); empty in the server.
extern QString Error_Msg_Prefix;

// Reports a data error of the table machinery as Value_Err_Msg_Mode selects.
void Tables_Error(const QString& text);
