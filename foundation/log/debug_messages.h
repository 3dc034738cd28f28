#pragma once

#include <QString>

// -1 off; 0 every debug message and the query window; n > 0 the messages of level n.
extern int Debug_Mode;

void Debug_Msg_Level(int level, const QString& text);
void Debug_Msg(const QString& text);
