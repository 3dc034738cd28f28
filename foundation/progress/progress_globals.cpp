/*
 * Holds the shared progress variables and the stage object that claims them for one run at a time.
 * A nonzero id marks the stage as taken, so a nested run leaves the outer run's figures alone.
 */
#include "progress_globals.h"

#include <QCoreApplication>

bool Global_Progress_On = false;
QString Global_Progress_Status;
int Global_Progress_Id = 0;
int Global_Total_Operations = 0;
int Global_Executed_Operations = 0;
bool Show_Batch_Progress = false;
bool Edit_Read_Only_Params = false;
bool Design_Key_Mode = false;
bool Print_Shd_By_Company = false;
QString Active_Form_Name;

TProgress_Stage::TProgress_Stage(int id, int total, const QString& status)
{
    if (Global_Progress_Id != 0) return;
    held_ = true;
    // The id first: a window that sees a new id restarts its clocks for the new total.
    Global_Progress_Id = id;
    Global_Progress_Status = status;
    Global_Total_Operations = total;
    Global_Executed_Operations = 0;
}

TProgress_Stage::~TProgress_Stage()
{
    // A stage that never got hold must not clear the figures of the run that did.
    if (!held_) return;
    Global_Progress_Id = 0;
    Global_Total_Operations = 0;
}

void TProgress_Stage::Set_Executed(int executed)
{
    if (held_) Global_Executed_Operations = executed;
}

void Let_Messages_Through()
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
