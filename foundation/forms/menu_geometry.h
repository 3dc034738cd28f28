#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The button menu's popups: one 36-pixel button per entry, 200 wide.
inline constexpr int Popup_Entry_Height = 36;
inline constexpr int Popup_Width = 200;

// The vertical scroll range of a popup of that many entries.
int Popup_Scroll_Range(int entries);

// Where a popup opens for a control whose top-left corner is at control_pos on the screen.
// Beside (a sub-popup, or the bar at the right edge): on the control's left, at its height.
// Otherwise centred under the control. The height is the scroll range, at most the work area's
// height less the top and 40, and never less than one entry (or the range when smaller).
QRect Popup_Rect(const QPoint& control_pos, const QSize& control_size, bool beside, int scroll_range,
                 int work_area_height);

// Whether a grid column is fitted to its texts: visible, with a field, at least 10 wide.
bool Column_Is_Fitted(bool visible, bool has_field, int width);

// A fitted column's width from its title's width and its texts' widths (pixels).
int Fitted_Column_Width(int title_width, const QList<int>& text_widths);
