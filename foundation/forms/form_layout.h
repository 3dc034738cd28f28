#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// The rules of the form setup over plain rectangles and numbers: mirroring, scaling by the
// display factor, the stretch of grid columns and the placement of a form.

// How a control sits in its container.
enum class TSide { None, Top, Bottom, Left, Right, Client };

// Tags of captioned controls: from 10000 on a caption is not translated (fixed, or translated
// already); a mirrored auto-size label gets 10001 once its caption is translated.
inline constexpr int Fixed_Caption_Tag = 10000;
inline constexpr int Translated_Label_Tag = 10001;

// ---- Reading direction and mirroring

// A container was designed right to left when its name begins with "H"; one without a name in
// the current direction.
bool Designed_Right_To_Left(const QString& name, bool rtl_mode);

// A control without alignment in a container of that width, mirrored: left := width - left -
// the control's width.
QRect Mirrored_Rect(const QRect& rect, int container_width);
// Left and right alignment swapped; the others kept.
TSide Mirrored_Side(TSide side);

// The horizontal anchors of a control: held on one side only, it is held on the other side
// instead; both or neither stay.
struct THorz_Anchors {
    bool Left = true;
    bool Right = false;
    bool operator==(const THorz_Anchors&) const = default;
};
THorz_Anchors Mirrored_Anchors(THorz_Anchors anchors);

// An auto-size label on a mirrored container whose Tag (above 0) is the distance of its right
// edge from the container's right edge: its caption is translated while the Tag is below
// Fixed_Caption_Tag, and the Tag then becomes Translated_Label_Tag.
struct TLabel_Mirror {
    bool Translate = false;
    int Tag = 0;
    bool operator==(const TLabel_Mirror&) const = default;
};
TLabel_Mirror Mirrored_Label_Tag(int tag);
// The label's left once its caption (and so its width) is final.
int Mirrored_Label_Left(int container_width, int distance, int label_width);

// A picture button's kind in right-to-left mode: "L_" + rest becomes "R_" + rest and the other
// way round (exact case); any other kind stays.
QString Mirrored_Button_Kind(const QString& kind);
// The kind of a standard button as its caption shows it: the first letter upper case, the
// rest lower case.
QString Standard_Button_Kind(const QString& kind);

// ---- Scaling by the display factor

// The display factor as a whole percent (0.8 -> 80).
int Factor_Percent(double factor);
// value x percent / 100, truncated toward zero, in integers (29 at 29 % gives 8).
int Scaled(int value, int percent);
// A control's size scaled: its width unless it is aligned to the client, top or bottom; its
// height unless it is aligned to the client, left or right.
QRect Scaled_Size(const QRect& rect, TSide side, int percent);
// A control's position scaled, for a control without alignment only.
QRect Scaled_Position(const QRect& rect, TSide side, int percent);
// The point size of an edit or combo box under a factor below 1: above 8 it becomes 8.
int Scaled_Edit_Font_Size(int point_size, int percent);

// ---- Grid columns

// The columns of a grid aligned to its container's client, stretched to the grid's width less
// 40: each width x (grid width - 40) / their sum, truncated. Unchanged when the sum is 0; none
// (std::nullopt) when the grid width less 40 is not above the sum.
std::optional<QList<int>> Stretched_Grid_Columns(const QList<int>& widths, int grid_width);
// The columns of a data grid fitted to its width on a resize: each width x (grid width - 40) /
// the sum of (width + 1), truncated (never below 0). A grid no wider than 40 keeps its widths.
QList<int> Fitted_Grid_Columns(const QList<int>& widths, int grid_width);
// The columns of a string grid fitted to its width: t := the sum of (width + line width); each
// column above 0 := width x (grid width - 40) / t, truncated, less the line width (never below
// 0); columns of 0 stay, and all of them in a grid no wider than 40.
QList<int> Fitted_String_Grid_Columns(const QList<int>& widths, int grid_width, int line_width);

// ---- Form placement

struct TForm_Placement {
    bool Maximized = false;
    QRect Bounds;  // left, top, width, height when not maximized
    bool operator==(const TForm_Placement&) const = default;
};

// Where the form setup puts a form in the normal state from its saved value (GENERAL/
// "FRM_LOC_" + name). "*": the size scaled by percent, or the screen's where the form is not
// smaller than the screen, centred on the screen (halves truncated). A saved value places the
// form, 99999 x 99999 maximizes it. A malformed value raises EDrxError with the conversion
// error.
TForm_Placement Setup_Form_Placement(const QString& value, const QSize& form_size, const QSize& screen, int percent);
// Where restoring the saved location puts a form: a saved value as above; "*" fills the screen
// when its size is known (height above 0) and maximizes the form otherwise. Raises as above.
TForm_Placement Restored_Form_Placement(const QString& value, const QSize& screen);
