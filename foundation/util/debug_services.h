#pragma once

#include "foundation/util/date_time.h"

#include <QString>

#include <functional>

class TDRXQVQuery;

// -1 off; 0 every debug message and the query window; n > 0 the messages of level n.
extern int Debug_Mode;

void Debug_Msg_Level(int level, const QString& text);
void Debug_Msg(const QString& text);

// The query trace: a log line always (while Debug_Mode is 0); the modal window only on the
// desktop, through the hook the widgets library installs.
void Debug_Show_Query(TDRXQVQuery& query);
using TDebug_Query_Window_Fn = std::function<void(TDRXQVQuery&)>;
void Set_Debug_Query_Window_Hook(TDebug_Query_Window_Fn hook);

// ((whole days mod 100) + fraction of the day) x scale, halves to even.
int Time_Stamp_Number(int scale, TDateTime moment);

// Opens a folder or file with the desktop's handler (the hook, else xdg-open) by its absolute path;
// false for a path that does not exist.
bool Open_In_Explorer(const QString& path);
using TOpen_Path_Fn = std::function<bool(const QString&)>;
void Set_Open_Path_Hook(TOpen_Path_Fn hook);

// Keyboard layouts do not exist on this platform: the name is empty and a switch does nothing.
QString Get_Keyboard_Layout_Name();
void Set_Keyboard_Layout(const QString& id);
