/*
 * Filters debug texts by Debug_Mode before Show_Or_Log_Msg; Debug_Msg, at level 0, passes only in
 * mode 0.
 */
#include "debug_messages.h"

#include "operator_messages.h"

int Debug_Mode = -1;

void Debug_Msg_Level(int level, const QString& text)
{
    if (Debug_Mode == 0 || Debug_Mode == level) Show_Or_Log_Msg(text);
}

void Debug_Msg(const QString& text)
{
    Debug_Msg_Level(0, text);
}
