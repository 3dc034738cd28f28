#pragma once

// The shortcut designer for one button, as the print and range buttons call it in the
// design-key mode before their own action. The shortcuts' window installs it; until then the
// call does nothing.

#include <QString>

#include <functional>

class QWidget;

// global_name: the binding's name under "Global_keys" ("ZUPRINT"); empty: the button's window.
using TDesign_Shortcut_Fn = std::function<void(QWidget* button, const QString& global_name)>;
// An empty function removes it.
void Set_Design_Shortcut_Hook(TDesign_Shortcut_Fn hook);
// Runs the installed designer; false when none is installed.
bool Design_Shortcut(QWidget* button, const QString& global_name);
