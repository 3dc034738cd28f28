/*
 * Keeps one replaceable factory for progress windows and calls it on request.
 */
#include "progress_port.h"

#include <utility>

namespace {

TProgress_Window_Fn& Window_Hook()
{
    // Built on first use, so installing a hook does not depend on static initialization order.
    static TProgress_Window_Fn hook;
    return hook;
}

}  // namespace

void Set_Progress_Window_Hook(TProgress_Window_Fn hook)
{
    Window_Hook() = std::move(hook);
}

std::unique_ptr<TProgress_Window> Open_Progress_Window()
{
    return Window_Hook() ? Window_Hook()() : nullptr;
}
