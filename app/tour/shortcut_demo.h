#pragma once

#include <QWidget>

#include <memory>

// "FrmDemo": a base window with the picture buttons Bt_Save (not standard, kind "save") and
// Bt_New (standard, kind "new") and the label Lb_Saved, which counts Bt_Save's clicks; set up
// (so it answers its shortcuts, and in the design-key mode opens the designer).
std::unique_ptr<QWidget> Make_Shortcut_Demo_Form();

// The window tour's "shortcut": the shortcut designer filled for FrmDemo's Bt_Save.
std::unique_ptr<QWidget> Make_Shortcut_Design_Demo();
