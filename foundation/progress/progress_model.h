#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// What the progress window of a long run shows, worked out on the clock hook. Direct mode: the
// run calls Prg_Start once and Prg_Add for each step. Global mode: start_global_progress, then
// Timer_Tick reads the global progress variables that the run updates. The shown values change
// at most once per 0.00005 of a day (4.32 seconds); the counts change on every step.
class TProgress_Model {
public:
    // When the window is shown.
    void Form_Show();
    void Set_Status(const QString& status) { status_text_ = status; }

    void Prg_Start(int total, const QString& status);
    // True when the shown values were worked out again.
    bool Prg_Add(int count);

    void start_global_progress();
    // One tick of the window's timer in the global mode.
    void Timer_Tick();
    // The window closes (either mode).
    void Form_Close();

    int Exec_Percent() const { return exec_percent_; }
    int Seconds_Expected() const { return seconds_expected_; }
    int Seconds_Elapsed() const { return seconds_elapsed_; }
    int prev_global_id() const { return prev_global_id_; }
    int Total_Operations() const { return total_operations_; }
    int Executed_Operations() const { return executed_operations_; }
    TDateTime Time_Start() const { return time_start_; }
    TDateTime Time_Open() const { return time_open_; }
    TDateTime last_Time() const { return last_time_; }

    // What the window's bar and labels show.
    int Bar_Position() const { return bar_position_; }
    const QString& Status_Text() const { return status_text_; }
    const QString& Perc_Text() const { return perc_text_; }
    const QString& Elapsed_Text() const { return elapsed_text_; }
    const QString& Remain_Text() const { return remain_text_; }

private:
    // Works the shown values out again when the interval has passed since the last update.
    bool Update_Display();

    int exec_percent_ = 0;
    int seconds_expected_ = 0;
    int seconds_elapsed_ = 0;
    int prev_global_id_ = 0;
    int total_operations_ = 0;
    int executed_operations_ = 0;
    TDateTime time_start_ = 0;
    TDateTime time_open_ = 0;
    TDateTime last_time_ = 0;
    int bar_position_ = 0;
    QString status_text_;
    QString perc_text_;
    QString elapsed_text_;
    QString remain_text_;
};

// Whole milliseconds between two day numbers (a day's fraction carries binary noise: 50 s near
// day 45728 is 49.9999997 s as a difference of doubles).
long long Msecs_Between(TDateTime from, TDateTime to);
