#pragma once

// Services of the desktop and its debugging: opening a path, keyboard layouts.

#include <QString>

#include <functional>

// Opens a folder or file with the desktop's handler (the hook, else xdg-open) by its absolute path;
// false for a path that does not exist.
bool Open_In_Explorer(const QString& path);
using TOpen_Path_Fn = std::function<bool(const QString&)>;
void Set_Open_Path_Hook(TOpen_Path_Fn hook);

// Keyboard layouts do not exist on this platform: the name is empty and a switch does nothing.
QString Get_Keyboard_Layout_Name();
void Set_Keyboard_Layout(const QString& id);
