#pragma once

#include <QString>

// The process-wide progress state that the progress window shows.
extern bool Global_Progress_On;
extern QString Global_Progress_Status;
extern int Global_Progress_Id;
extern int Global_Total_Operations;
extern int Global_Executed_Operations;

// A run of counted steps reports them in the global progress variables while it holds the
// stage: it takes the stage only when none is held (id 0) and gives it up when it ends.
class TProgress_Stage {
public:
    TProgress_Stage(int id, int total, const QString& status);
    ~TProgress_Stage();
    TProgress_Stage(const TProgress_Stage&) = delete;
    TProgress_Stage& operator=(const TProgress_Stage&) = delete;

    bool Held() const { return held_; }
    void Set_Executed(int executed);

private:
    bool held_ = false;
};

// Lets the process's pending events through (a long job keeps the progress window alive);
// callers do so only while Global_Progress_On is set.
void Let_Messages_Through();

// Batch operations: show their progress window (never set in the server); read-only parameters
// editable in the parameter prompt.
extern bool Show_Batch_Progress;
extern bool Edit_Read_Only_Params;

// general/Design_Key_Mode is "TRUE" (set by the server data module); CONCRETE/PRINT_SHD_BY_COMPANY
// (set with the dispatch settings). The screens and the ticket printing read them.
extern bool Design_Key_Mode;
extern bool Print_Shd_By_Company;

// The Name of the window activated last (the table view window sets it; the server never reads it).
extern QString Active_Form_Name;
