#pragma once

// Services of the desktop and its debugging: opening a path, keyboard layouts.

#include <QString>

#include <functional>

class QObject;

// Opens a folder or file with the desktop's handler (the hook, else xdg-open) by its absolute
// path, without waiting for it. Returns empty when the request is made, else why it cannot be
// ("no such file or folder", "no program opens it here (xdg-open is missing, ...)"). xdg-open
// reports only when it ends: then ended gets empty (a program took the path) or why not ("no
// program opens it here (xdg-open exit code 3)"), once, on context's thread and only while
// context lives. A file no program opens has its folder opened instead ("...; nor its folder"
// when that fails too). A hook answers at once; ended is not called for it.
using TOpen_Ended_Fn = std::function<void(const QString& failure)>;
QString Open_In_Explorer(const QString& path, QObject* context, TOpen_Ended_Fn ended);
// The same without waiting for an answer: false when the request cannot be made; a later
// failure of xdg-open is written to standard error with the path.
bool Open_In_Explorer(const QString& path);
// The hook answers true when its handler took the path.
using TOpen_Path_Fn = std::function<bool(const QString&)>;
void Set_Open_Path_Hook(TOpen_Path_Fn hook);

// Keyboard layouts do not exist on this platform: the name is empty and a switch does nothing.
QString Get_Keyboard_Layout_Name();
void Set_Keyboard_Layout(const QString& id);
