#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// Windows that can be opened by name (the window tour, screenshots). Each tour file registers
// the windows of one library; a maker builds its window on the data modules already set up,
// ready to show.
using TWindow_Maker = std::function<std::unique_ptr<QWidget>()>;

void Register_Window(const QString& name, TWindow_Maker maker);
// The registered names, sorted.
QStringList Registered_Windows();
// A new window of that name, null for a name not registered. The window is the caller's alone:
// it does not delete itself on closing.
std::unique_ptr<QWidget> Make_Registered_Window(const QString& name);
