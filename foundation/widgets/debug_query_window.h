#pragma once

// The modal window of the query trace (desktop mode only).
void Install_Debug_Query_Window();
