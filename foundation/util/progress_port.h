#pragma once

#include "foundation/util/date_time.h"

#include <QString>

#include <functional>
#include <memory>

// What the progress window of a long run shows when the run drives it step by step: started
// once with the number of steps, then advanced. The shown values change at most once per
// 0.00005 of a day (4.32 seconds); the counts change on every step.
class TProgress_Display {
public:
    void Start(int total, const QString& status);
    // True when the shown values were worked out again.
    bool Add(int count);

    int Total() const { return total_; }
    int Executed() const { return executed_; }
    int Percent() const { return percent_; }
    int Elapsed_Secs() const { return elapsed_; }
    int Remaining_Secs() const { return remaining_; }
    // The texts of the status, the percentage ("0" at the start, then "25%"), the elapsed and
    // the remaining seconds ("0000000" at the start).
    const QString& Status() const { return status_; }
    const QString& Percent_Text() const { return percent_text_; }
    const QString& Elapsed_Text() const { return elapsed_text_; }
    const QString& Remaining_Text() const { return remaining_text_; }

private:
    int total_ = 0;
    int executed_ = 0;
    int percent_ = 0;
    int elapsed_ = 0;
    int remaining_ = 0;
    TDateTime start_ = 0;
    TDateTime last_ = 0;
    QString status_;
    QString percent_text_;
    QString elapsed_text_;
    QString remaining_text_;
};

// A progress window that a run drives step by step; it closes when it is destroyed.
class TProgress_Window {
public:
    virtual ~TProgress_Window() = default;
    virtual void Prg_Start(int total, const QString& status) = 0;
    virtual void Prg_Add(int count) = 0;
};

// The desktop installs the making of its progress window; without it (the service) no window
// is made.
using TProgress_Window_Fn = std::function<std::unique_ptr<TProgress_Window>()>;
void Set_Progress_Window_Hook(TProgress_Window_Fn hook);
// A new progress window, shown; null when none is installed.
std::unique_ptr<TProgress_Window> Open_Progress_Window();
