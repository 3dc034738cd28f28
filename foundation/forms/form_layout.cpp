/*
 * Computes the geometry for setting up forms: mirroring for reading direction, scaling by a
 * percentage, sharing out grid widths and placing the form. The functions work on values passed in
 * and return new ones, so the caller applies the results to the controls. Sizes are in whole
 * numbers and divisions truncate, so shared-out columns may fall short of the room but do not
 * exceed it for non-negative widths. The two placement functions differ only in how they treat the
 * default value.
 */
#include "foundation/forms/form_layout.h"

#include "foundation/forms/form_location.h"
#include "foundation/util/drx_error.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The room the grid keeps beside its columns.
constexpr int Grid_Margin = 40;

// The product is taken in 64 bits so that wide grids do not overflow. total must not be 0, which
// the callers rule out first; a negative share becomes 0.
int Truncated_Share(int width, int room, qint64 total)
{
    return int(std::max<qint64>(0, qint64(width) * room / total));
}

TForm_Placement Saved_Placement(const TForm_Location_Read& read)
{
    // Both callers deal with Default themselves, so in practice only Placed gets past the switch.
    switch (read.Kind) {
    case TForm_Location_Kind::Malformed:
        throw EDrxError(read.Error);
    case TForm_Location_Kind::Maximized:
        return {.Maximized = true, .Bounds = {}};
    case TForm_Location_Kind::Placed:
    case TForm_Location_Kind::Default:
        break;
    }
    const TForm_Location& l = read.Location;
    return {.Bounds = QRect(l.Left, l.Top, l.Width, l.Height)};
}

}  // namespace

bool Designed_Right_To_Left(const QString& name, bool rtl_mode)
{
    // The test is case-sensitive: a name beginning with "h" counts as left to right.
    if (name.isEmpty()) return rtl_mode;
    return name.startsWith(u'H');
}

QRect Mirrored_Rect(const QRect& rect, int container_width)
{
    // In a container 300 wide, a control at 10 with width 50 moves to 240; mirroring again brings
    // it back to 10.
    return QRect(container_width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

TSide Mirrored_Side(TSide side)
{
    switch (side) {
    case TSide::Left: return TSide::Right;
    case TSide::Right: return TSide::Left;
    default: return side;
    }
}

THorz_Anchors Mirrored_Anchors(THorz_Anchors anchors)
{
    if (anchors.Left == anchors.Right) return anchors;
    return {.Left = anchors.Right, .Right = anchors.Left};
}

TLabel_Mirror Mirrored_Label_Tag(int tag)
{
    // The incoming tag is also the label's distance from the right edge, so the caller must keep
    // it for Mirrored_Label_Left before storing the new one. The new tag is above the limit, so a
    // second pass does not translate again.
    if (tag < Fixed_Caption_Tag) return {.Translate = true, .Tag = Translated_Label_Tag};
    return {.Translate = false, .Tag = tag};
}

int Mirrored_Label_Left(int container_width, int distance, int label_width)
{
    return container_width - distance - label_width;
}

QString Mirrored_Button_Kind(const QString& kind)
{
    if (kind.startsWith(u"L_"_s)) return u"R_"_s + kind.mid(2);
    if (kind.startsWith(u"R_"_s)) return u"L_"_s + kind.mid(2);
    return kind;
}

QString Standard_Button_Kind(const QString& kind)
{
    return kind.left(1).toUpper() + kind.mid(1).toLower();
}

int Factor_Percent(double factor)
{
    // Rounded, since 0.29 * 100 falls just below 29 in floating point and would truncate to 28.
    return int(std::lround(factor * 100));
}

int Scaled(int value, int percent)
{
    // C++ integer division truncates toward zero.
    return int(qint64(value) * percent / 100);
}

QRect Scaled_Size(const QRect& rect, TSide side, int percent)
{
    // An aligned control takes these dimensions from its container, so scaling them would have no
    // lasting meaning.
    const bool keep_width = side == TSide::Client || side == TSide::Top || side == TSide::Bottom;
    const bool keep_height = side == TSide::Client || side == TSide::Left || side == TSide::Right;
    return QRect(rect.topLeft(), QSize(keep_width ? rect.width() : Scaled(rect.width(), percent),
                                       keep_height ? rect.height() : Scaled(rect.height(), percent)));
}

QRect Scaled_Position(const QRect& rect, TSide side, int percent)
{
    if (side != TSide::None) return rect;
    return QRect(QPoint(Scaled(rect.x(), percent), Scaled(rect.y(), percent)), rect.size());
}

int Scaled_Edit_Font_Size(int point_size, int percent)
{
    return percent < 100 && point_size > 8 ? 8 : point_size;
}

std::optional<QList<int>> Stretched_Grid_Columns(const QList<int>& widths, int grid_width)
{
    qint64 sum = 0;
    for (const int w : widths) sum += w;
    const int room = grid_width - Grid_Margin;
    // Checked before the sum of 0, so a grid without spare room gives no result even when its
    // columns are all 0 wide.
    if (room <= sum) return std::nullopt;
    // Avoids dividing by 0.
    if (sum == 0) return widths;
    QList<int> result;
    result.reserve(widths.size());
    for (const int w : widths) result.append(Truncated_Share(w, room, sum));
    return result;
}

QList<int> Fitted_Grid_Columns(const QList<int>& widths, int grid_width)
{
    qint64 total = 0;
    // The extra 1 per column keeps the shares below the full room: three columns of 100 in a grid
    // of 400 share 360 over 303 and become 118 each, 354 together.
    for (const int w : widths) total += w + 1;
    const int room = grid_width - Grid_Margin;
    // A grid squeezed below its margin keeps its widths, to fit them again once it widens.
    if (total <= 0 || room <= 0) return widths;
    QList<int> result;
    result.reserve(widths.size());
    for (const int w : widths) result.append(Truncated_Share(w, room, total));
    return result;
}

QList<int> Fitted_String_Grid_Columns(const QList<int>& widths, int grid_width, int line_width)
{
    qint64 total = 0;
    // Line widths count for columns of 0 as well. With widths 50, 0 and 100, line width 1 and grid
    // width 346, the total is 153 and the room 306, giving 99, 0 and 199.
    for (const int w : widths) total += w + line_width;
    const int room = grid_width - Grid_Margin;
    // A grid squeezed below its margin keeps its widths, to fit them again once it widens.
    if (total <= 0 || room <= 0) return widths;
    QList<int> result;
    result.reserve(widths.size());
    for (const int w : widths)
        result.append(w > 0 ? std::max(0, Truncated_Share(w, room, total) - line_width) : w);
    return result;
}

TForm_Placement Setup_Form_Placement(const QString& value, const QSize& form_size, const QSize& screen, int percent)
{
    const TForm_Location_Read read = Read_Form_Location(value);
    if (read.Kind != TForm_Location_Kind::Default) return Saved_Placement(read);
    // Each direction is decided on its own and by the unscaled size. At 80 percent, a form of 1000
    // x 700 on a 1920 x 1080 screen becomes 800 x 560 and is placed at 560, 260.
    const int width = screen.width() > form_size.width() ? Scaled(form_size.width(), percent) : screen.width();
    const int height = screen.height() > form_size.height() ? Scaled(form_size.height(), percent) : screen.height();
    return {.Bounds = QRect((screen.width() - width) / 2, (screen.height() - height) / 2, width, height)};
}

TForm_Placement Restored_Form_Placement(const QString& value, const QSize& screen)
{
    const TForm_Location_Read read = Read_Form_Location(value);
    if (read.Kind != TForm_Location_Kind::Default) return Saved_Placement(read);
    // A height of 0 means the screen size is unknown, and filling it would give an empty
    // rectangle.
    if (screen.height() == 0) return {.Maximized = true, .Bounds = {}};
    return {.Bounds = QRect(QPoint(0, 0), screen)};
}
