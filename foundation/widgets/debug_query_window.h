#pragma once

// The modal window of the query trace (desktop mode only).
void Install_Debug_Query_Window();
// Opening paths with the desktop's handler.
void Install_Desktop_Open_Path();
