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
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc_ms + offset_ms, Qt::UTC);
    return From_QDateTime(local);
}

void Set_Clock(TClock_Fn clock)
{
    std::lock_guard<std::mutex> guard(clock_lock);
    current_clock = std::move(clock);
    clock_set = static_cast<bool>(current_clock);
}

TDateTime Now()
{
    if (clock_set) {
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
