#include "progress_model.h"

#include "foundation/progress/progress_globals.h"

#include <QLatin1Char>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr long long Display_Interval_Ms = 4320;  // 0.00005 of a day

int Clamp_Int(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

}  // namespace

long long Msecs_Between(TDateTime from, TDateTime to)
{
    return std::llround((to - from) * MSecs_Per_Day);
}

void TProgress_Model::Form_Show()
{
    time_open_ = Now();
}

void TProgress_Model::Prg_Start(int total, const QString& status)
{
    // A window serves one run: the executed count, the last update and the bar stay.
    time_start_ = Now();
    perc_text_ = QStringLiteral("0");
    status_text_ = status;
    elapsed_text_ = remain_text_ = QStringLiteral("0000000");
    total_operations_ = total;
    seconds_expected_ = seconds_elapsed_ = 0;
}

bool TProgress_Model::Prg_Add(int count)
{
    if (total_operations_ <= 0) return false;
    const long long executed = static_cast<long long>(executed_operations_) + (count == 0 ? 1 : count);
    executed_operations_ = Clamp_Int(std::min<long long>(executed, total_operations_));
    return Update_Display();
}

bool TProgress_Model::Update_Display()
{
    const TDateTime now = Now();
    if (Msecs_Between(last_time_, now) <= Display_Interval_Ms) return false;
    last_time_ = now;
    const long long executed = executed_operations_;
    const long long total = total_operations_;
    // In whole numbers: 29 of 100 is 29 %, where 29 / 100 * 100 in doubles truncates to 28.
    exec_percent_ = Clamp_Int(executed * 100 / total);
    bar_position_ = std::clamp(exec_percent_, 0, 100);
    perc_text_ = QString::number(exec_percent_) + QLatin1Char('%');
    seconds_elapsed_ = Clamp_Int(Msecs_Between(time_start_, now) / 1000);
    seconds_expected_ = 0;
    if (executed != total && executed != 0 && seconds_elapsed_ != 0) {
        // (total - executed) / (executed / elapsed), in whole numbers as well.
        seconds_expected_ = Clamp_Int((total - executed) * seconds_elapsed_ / executed);
    }
    elapsed_text_ = QString::number(seconds_elapsed_);
    remain_text_ = QString::number(seconds_expected_);
    return true;
}

void TProgress_Model::start_global_progress()
{
    Global_Progress_On = true;
    Global_Progress_Id = 0;
    last_time_ = Now();
    // The stage clock runs from here too, so a total seen before the first stage change gives
    // the seconds since the start.
    time_start_ = last_time_;
    prev_global_id_ = 0;
}

void TProgress_Model::Timer_Tick()
{
    status_text_ = Global_Progress_Status;
    if (Global_Progress_Id != prev_global_id_) {
        prev_global_id_ = Global_Progress_Id;
        last_time_ = time_start_ = Now();
    }
    if (Global_Total_Operations < 1) {
        bar_position_ = 0;
        perc_text_ = QStringLiteral("%");
        remain_text_ = QStringLiteral("*");
        return;
    }
    total_operations_ = Global_Total_Operations;
    executed_operations_ = std::min(Global_Executed_Operations, total_operations_);
    Update_Display();
}

void TProgress_Model::Form_Close()
{
    Global_Progress_On = false;
}
