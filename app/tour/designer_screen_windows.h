#pragma once

// The screen designer in the window tour, on the demo database, with the layout data module
// made for the window and freed with it:
//   designer:1301          the grid design of the demo Customers, as the design key opens it;
//   designer:1301:details  the same, then the design of their details;
//   designer:3208:values   the values design of code table 3208.
void Register_Designer_Screen_Windows();
