#pragma once

#include <QString>

#include <functional>
#include <memory>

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
