#pragma once

// A window's position saved from its status bar: GENERAL/"FRM_LOC_" + the window's name, in the
// form of foundation/forms/form_location.h, read back by the form setup.

#include "foundation/forms/form_location.h"
#include "foundation/log/ui_port.h"

#include <QString>

enum class TWindow_Show_State { Normal, Maximized, Minimized };

// The value of a window: its placement when normal, top 0, left 0 and 99999 x 99999 when
// maximised, all four 0 when minimised.
QString Window_Location_Value(TWindow_Show_State state, const TForm_Location& normal);

// What the answer to "Save New Location?" writes: Yes the window's value, Cancel "*" (the
// default placement), No nothing.
void Save_Window_Location(const QString& window_name, TUi_Answer answer, TWindow_Show_State state,
                          const TForm_Location& normal);
