#pragma once

#include <functional>

class TDRXQVQuery;

// The query trace: a log line always (while Debug_Mode is 0); the modal window only on the
// desktop, through the hook the widgets library installs.
void Debug_Show_Query(TDRXQVQuery& query);
using TDebug_Query_Window_Fn = std::function<void(TDRXQVQuery&)>;
void Set_Debug_Query_Window_Hook(TDebug_Query_Window_Fn hook);
