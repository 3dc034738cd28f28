#include "clock.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {
std::mutex clock_lock;
TClock_Fn current_clock;
std::atomic<bool> clock_set{false};
}

TDateTime System_Now()
{
    return From_QDateTime(QDateTime::currentDateTime());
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
