#pragma once

#include <QtGlobal>

// Whether a window can be opened: a display (X11 or Wayland) or a platform chosen by the user
// (QT_QPA_PLATFORM=offscreen). Without one Qt would abort.
inline bool Has_Display()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}
