#pragma once

#include <QString>

// The process-wide progress state that the progress window shows.
extern bool Global_Progress_On;
extern QString Global_Progress_Status;
extern int Global_Progress_Id;
extern int Global_Total_Operations;
extern int Global_Executed_Operations;

// Batch operations: show their progress window (never set in the server); read-only parameters
// editable in the parameter prompt.
extern bool Show_Batch_Progress;
extern bool Edit_Read_Only_Params;

// The Name of the window activated last (the table view window sets it; the server never reads it).
extern QString Active_Form_Name;
