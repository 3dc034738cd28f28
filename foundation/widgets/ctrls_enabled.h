#pragma once

class QWidget;

// Enables or disables the controls of a screen area, child by child: picture buttons (a
// standard "OK" one also as the default button), line edits (tab stop, and read-only while
// disabled), push and tool buttons; containers are handled inside first, then enabled or
// disabled themselves. Labels and other controls are left as they are.
void Set_Ctrls_Enabled(QWidget* container, bool enabled);

// The panel's enabled state and text colour (black, or grey while disabled), then its controls.
void Set_Panel_Enabled(QWidget* panel, bool enabled);
