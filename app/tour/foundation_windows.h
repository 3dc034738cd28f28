#pragma once

// The foundation's windows in the window tour (app/tour/window_registry.h):
//   dbg_qry   the debug query window over "select * from ZU_BR_PL" on the main database;
//   progress  the progress window in the global mode, a stage 40 % done (worked out on the
//             system clock, which the maker sets back when done);
//   menu      a demo form with the button bar and the popup of one item open;
//   form1:rtl a base window with labels, edits, a grid and picture buttons after the form
//             setup under a right-to-left dictionary at a display factor of 0.8;
//   select:3208  a form with a selection edit over code table 3208, its list open below it.
void Register_Foundation_Windows();
