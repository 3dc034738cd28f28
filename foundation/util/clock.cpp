#include "clock.h"

#include <QDateTime>

#include <atomic>
#include <cstdlib>
#include <string>
#include <limits>
#include <memory>
#include <mutex>

namespace {
std::mutex clock_lock;
TClock_Fn current_clock;
std::atomic<bool> clock_set{false};
}

TDateTime Local_Ms_To_Date_Time(qint64 local_ms)
{
    constexpr qint64 Ms_Per_Day = 86400000;
    constexpr qint64 Unix_Day = 25569;  // 1970-01-01
    qint64 day = local_ms / Ms_Per_Day;
    if (local_ms % Ms_Per_Day < 0) --day;
    const qint64 ms = local_ms - day * Ms_Per_Day;
    // As Encode_Date and Encode_Time add them up.
    const TDateTime date = static_cast<double>(day + Unix_Day);
    const TDateTime time = static_cast<double>(ms) / MSecs_Per_Day;
    return date >= 0 ? date + time : date - time;
}

// The offset of local time is looked up once per minute of UTC (a look-up reads the zone
// file's status), and again when TZ changes: offsets change only at whole minutes.
TDateTime System_Now()
{
    thread_local qint64 minute = std::numeric_limits<qint64>::min();
    thread_local qint64 offset_ms = 0;
    thread_local std::string zone;
    const char* tz = std::getenv("TZ");
    const qint64 utc_ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 this_minute = utc_ms >= 0 ? utc_ms / 60000 : (utc_ms - 59999) / 60000;
    if (this_minute != minute || zone != (tz ? tz : "")) {
        zone = tz ? tz : "";
        offset_ms = qint64(QDateTime::fromMSecsSinceEpoch(this_minute * 60000).offsetFromUtc()) * 1000;
        minute = this_minute;
    }
    return Local_Ms_To_Date_Time(utc_ms + offset_ms);
}

void Set_Clock(TClock_Fn clock)
{
    std::lock_guard<std::mutex> guard(clock_lock);
    current_clock = std::move(clock);
    clock_set.store(static_cast<bool>(current_clock), std::memory_order_release);
}

TDateTime Now()
{
    if (clock_set.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(clock_lock);
        if (current_clock) return current_clock();
    }
    return System_Now();
}

TManual_Clock::TManual_Clock(TDateTime start) : now_(start)
{
    Set_Clock([this] { return now_; });
}

TManual_Clock::~TManual_Clock()
{
    Set_Clock({});
}
