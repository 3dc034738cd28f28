#pragma once

// The rules of the controls built from field definitions that need no widget: their names,
// right-to-left flags, the field a plain edit binds, the edit mask of a picture, the code-table
// line of a colour rule, and the stored form of a placement.

#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>

class TMyColor_Obj;

// prefix + kind + "X" + field, the numbers in decimal ("Val_", 12, 3 -> "Val_12X3"; a negative
// kind keeps its sign: "VAL_-1101X5").
QString Ctrl_Name(const QString& prefix, int kind_id, int field_id);

// A control name read back: the part before the first "_" (without it) and the two numbers
// at its end ("BTN_12X5" -> "BTN", 12, 5; "SVAL_7X10" -> "SVAL", 7, 10). None when the name
// does not end in <kind>X<field>.
struct TCtrl_Name {
    QString Prefix;
    int Kind_Id = 0;
    int Field_Id = 0;
    bool operator==(const TCtrl_Name&) const = default;
};
std::optional<TCtrl_Name> Parse_Ctrl_Name(const QString& name);

// HEBREW_ENABLED "F", or any value on a panel of a panel grid: left to right, not following the
// parent. "T": right to left, not following. Anything else: following the parent (RightToLeft
// then unset, false).
struct TBiDi_Flags {
    bool RightToLeft = false;
    bool ParentBiDi = true;
    bool operator==(const TBiDi_Flags&) const = default;
};
TBiDi_Flags Get_BiDi_Flags(bool on_ctrl_grid_panel, const QString& hebrew_enabled);

// The columns of a field definition that decide the field a plain edit binds.
struct TCalc_Ctrl_Def {
    int FIELDTYPEID = 0;
    QString FIELDNAME;
    QString ZUDATA_FROM;
    QString SELECTFIELDNAME;
    QString LOOKUPBYFIELD;
    QString LOOKUPRESULTBYFIELD;
};
// 101-199 "Calc_X_" + name + "_X_" + from + "_X_" + select field; 201-299 "Calc_200_" ...;
// 301-399 "Calc_300_" ...; 401-499 "Calc_400_" + name + "_X_" + type + ...; every other code
// (200, 300 and 400 included) FIELDNAME right-trimmed. The names are those the table queries'
// dynamic fields carry.
QString Calc_Field_Ctrl_Field(const TCalc_Ctrl_Def& def);

// The edit mask of a PICTURE: a positive number is a line of the input-mask code table (6),
// whose MASK is the mask; any other text (0 included) is the mask itself.
QString Picture_Mask(const QString& picture);

// The code-table line a colour rule gives the current row: Color_num when not negative; else,
// with Is_Boolean, 1 for a value "T" (right-trimmed) and 0 for any other; else the value as an
// integer. None when the value does not read as an integer.
std::optional<int> Color_Rule_Line(const TMyColor_Obj& rule, const QVariant& color_fld_value);

// Placements: docked areas are stored as patterns of the four numbers.
enum class TDock { None, Top, Bottom, Left, Right, Client };
struct TStored_Geometry {
    int Top = 0;
    int Left = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TStored_Geometry&) const = default;
};
// Top 0,0,0,h; bottom 99999,0,0,h; right 0,0,w,0; client 0,0,0,0; free and left: the rect.
TStored_Geometry Get_Ctrl_Geometry(TDock dock, const QRect& rect);
// 1 top, 2 client, 3 right (applied as left), 4 bottom (any Top above 9999), 0 free.
int Geometry_Kind(int top, int left, int width, int height);
int Geometry_Kind(const TStored_Geometry& g);

// Whether two rectangles overlap (touching edges do not).
bool Ctrls_Overlap(const QRect& a, const QRect& b);

// Whether the object type's main input definition (MAIN_CODE 1) shows its rows as a panel grid:
// its grid kind's GRD_PANEL_HEIGHT above 0; false when either row is missing.
bool Obj_Type_Has_Grid_Panel(int object_type);
