#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// Windows that can be opened by name (the window tour, screenshots). Each library registers
// its windows; a maker builds its window on the data modules already set up, ready to show.
using TWindow_Maker = std::function<std::unique_ptr<QWidget>()>;

void Register_Window(const QString& name, TWindow_Maker maker);
// The registered names, sorted.
QStringList Registered_Windows();
// A new window of that name, null for a name not registered. The window is the caller's alone:
// it does not delete itself on closing.
std::unique_ptr<QWidget> Make_Registered_Window(const QString& name);

// The windows of this library:
//   dbg_qry   the debug query window over "select * from ZU_BR_PL" on the main database;
//   progress  the progress window in the global mode, a stage 40 % done (worked out on the
//             system clock, which the maker sets back when done);
//   menu      a demo form with the button bar and the popup of one item open;
//   form1:rtl a base window with labels, edits, a grid and picture buttons after the form
//             setup under a right-to-left dictionary at a display factor of 0.8;
//   select:3208  a form with a selection edit over code table 3208, its list open below it.
void Register_Foundation_Windows();
