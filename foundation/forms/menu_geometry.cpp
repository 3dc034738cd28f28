/*
 * Computes popup rectangles and grid column widths from plain numbers, keeping no state;
 * Popup_Scroll_Range gives the full height that Popup_Rect cuts to the room left.
 */
#include "foundation/forms/menu_geometry.h"

#include <algorithm>

int Popup_Scroll_Range(int entries)
{
    return std::max(0, entries) * Popup_Entry_Height;
}

QRect Popup_Rect(const QPoint& control_pos, const QSize& control_size, bool beside, int scroll_range,
                 int work_area_height)
{
    int left = 0;
    int top = 0;
    if (beside) {
        left = control_pos.x() - Popup_Width;
        top = control_pos.y();
    } else {
        left = control_pos.x() + control_size.width() / 2 - Popup_Width / 2;
        top = control_pos.y() + control_size.height();
    }
    // A control near the bottom of the screen would leave no room at all.
    const int least = std::min(scroll_range, Popup_Entry_Height);
    // With range 360 and work area 1040, top 900 leaves 100; top 1010 leaves -10, so least (36)
    // wins.
    const int height = std::max(least, std::min(scroll_range, work_area_height - top - 40));
    return QRect(left, top, Popup_Width, height);
}

bool Column_Is_Fitted(bool visible, bool has_field, int width)
{
    return visible && has_field && width >= 10;
}

int Fitted_Column_Width(int title_width, const QList<int>& text_widths)
{
    int w = title_width;
    for (int t : text_widths) w = std::max(w, t);
    // Widest 50 gives 62; 10 gives 22, raised to 30.
    return std::max(30, w + 12);
}
