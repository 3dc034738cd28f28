/*
 * Gives the process-wide progress state its storage and its idle starting values.
 */
#include "progress_globals.h"

bool Global_Progress_On = false;
QString Global_Progress_Status;
int Global_Progress_Id = 0;
int Global_Total_Operations = 0;
int Global_Executed_Operations = 0;
bool Show_Batch_Progress = false;
bool Edit_Read_Only_Params = false;
QString Active_Form_Name;
