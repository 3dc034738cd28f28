#pragma once

#include <QString>

class TDRXCustomConnection;

// Numbering counters of ZU_COUNTERS, shared with the desktop applications.

// The current value of a counter; -1 when it has no row.
int Get_Counter(int branch, int counter_type);
int Get_Counter(TDRXCustomConnection& conn, int branch, int counter_type);

// The number Next_Counter would draw now, without drawing it: the current value + 1, 1 for a
// counter without a row. Another process may draw it first.
int Peek_Next_Counter(int branch, int counter_type);

// The next number of a counter, drawn atomically against other processes. A new counter
// starts at 1; -1 when its row was deleted meanwhile. Database errors raise EDrxError.
int Next_Counter(int branch, int counter_type);
int Next_Counter(TDRXCustomConnection& conn, int branch, int counter_type);
