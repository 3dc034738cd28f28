#pragma once

#include "date_time.h"

#include <functional>

// The one clock hook: tests set a clock, production reads the system time.
using TClock_Fn = std::function<TDateTime()>;

void Set_Clock(TClock_Fn clock);   // an empty function restores the system clock
TDateTime System_Now();

// The date-time of local milliseconds since 1970-01-01 00:00, as From_QDateTime gives it for
// them read as UTC.
TDateTime Local_Ms_To_Date_Time(qint64 local_ms);

// Moves a test clock by hand.
class TManual_Clock {
public:
    explicit TManual_Clock(TDateTime start);
    ~TManual_Clock();
    void Set(TDateTime t) { now_ = t; }
    void Advance_Ms(double ms) { now_ += ms / MSecs_Per_Day; }
    void Advance_Secs(double secs) { now_ += secs / Secs_Per_Day; }
    TDateTime Get() const { return now_; }

private:
    TDateTime now_;
};
