#pragma once

// The designer's dialogs in the window tour, on the demo database: "size_font" the field layout
// dialog on the Name label of the Customers' details (kind 1302) and "size_color" the grid
// layout dialog on a bottom-aligned data grid. The controls they change live in a hidden window
// the dialog owns.
void Register_Designer_Windows();
