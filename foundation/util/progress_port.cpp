/*
 * Turns a count of executed steps into the figures a progress window shows, and keeps the hook
 * that makes such windows. Start sets the total and the starting time; Add moves the count and
 * works the figures out again once the display interval has passed. The hook shares no state with
 * the display.
 */
#include "progress_port.h"

#include <cmath>
#include <utility>

namespace {

constexpr TDateTime Display_Interval = 0.00005;  // of a day: 4.32 seconds

TProgress_Window_Fn& Window_Hook()
{
    static TProgress_Window_Fn hook;
    return hook;
}

}  // namespace

void TProgress_Display::Start(int total, const QString& status)
{
    // A display serves one run: the executed count and the last update stay.
    start_ = Now();
    percent_text_ = QStringLiteral("0");
    status_ = status;
    elapsed_text_ = remaining_text_ = QStringLiteral("0000000");
    total_ = total;
    elapsed_ = remaining_ = 0;
}

bool TProgress_Display::Add(int count)
{
    if (total_ <= 0) return false;
    // A count of 0 still advances one step.
    executed_ += count == 0 ? 1 : count;
    if (executed_ > total_) executed_ = total_;
    const TDateTime now = Now();
    // last_ begins at zero, so the first Add gets past this check.
    if (now - last_ <= Display_Interval) return false;
    last_ = now;
    percent_ = static_cast<int>(std::trunc(static_cast<double>(executed_) / total_ * 100));
    percent_text_ = QString::number(percent_) + QLatin1Char('%');
    // Whole seconds of the clock's milliseconds (a day's fraction carries binary noise).
    elapsed_ = static_cast<int>(std::llround((now - start_) * MSecs_Per_Day) / 1000);
    remaining_ = 0;
    if (executed_ != total_ && executed_ != 0 && elapsed_ != 0) {
        // With 30 of 120 steps done in 10 seconds the rate is 3, so the other 90 steps give 30
        // seconds.
        const double rate = static_cast<double>(executed_) / elapsed_;
        remaining_ = static_cast<int>(std::trunc((total_ - executed_) / rate));
    }
    elapsed_text_ = QString::number(elapsed_);
    remaining_text_ = QString::number(remaining_);
    return true;
}

void Set_Progress_Window_Hook(TProgress_Window_Fn hook)
{
    Window_Hook() = std::move(hook);
}

std::unique_ptr<TProgress_Window> Open_Progress_Window()
{
    return Window_Hook() ? Window_Hook()() : nullptr;
}
