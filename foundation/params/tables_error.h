#pragma once

// How table-value errors are reported: 1 in service mode (they go to the error log).
extern int Value_Err_Msg_Mode;
