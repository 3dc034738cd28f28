/*
 * Turns stored screen definitions into what a control needs: its name, reading direction, field,
 * mask, colour line and place. The functions work on their arguments and keep nothing between
 * calls; the mask also reads a code table, and the grid panel test runs queries. Two pairs must
 * stay in step: Parse_Ctrl_Name takes apart what Ctrl_Name builds, and Geometry_Kind recognises
 * the zeros that Get_Ctrl_Geometry writes for docked controls.
 */
#include "ctrl_rules.h"

#include "dictionary/runtime/dyn_fields.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString Ctrl_Name(const QString& prefix, int kind_id, int field_id)
{
    // Parsing needs a "_" before the numbers, so the prefix has to bring it: "Pn_", 12 and 3 give
    // "Pn_12X3", which parses back to prefix "Pn".
    return prefix + QString::number(kind_id) + u'X' + QString::number(field_id);
}

std::optional<TCtrl_Name> Parse_Ctrl_Name(const QString& name)
{
    // The prefix ends at the first "_"; the numbers close the name ("Pn_Tbl12X3" too).
    static const QRegularExpression pattern(u"^([^_]*)_.*?(-?\\d+)X(-?\\d+)$"_s);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    TCtrl_Name parsed;
    parsed.Prefix = m.captured(1);
    bool kind_ok = false;
    bool field_ok = false;
    parsed.Kind_Id = m.captured(2).toInt(&kind_ok);
    parsed.Field_Id = m.captured(3).toInt(&field_ok);
    // The pattern sets no limit on the digits, so a number beyond the int range is turned down
    // here.
    if (!kind_ok || !field_ok) return std::nullopt;
    return parsed;
}

TBiDi_Flags Get_BiDi_Flags(bool on_ctrl_grid_panel, const QString& hebrew_enabled)
{
    const QString flag = Trim_Right(hebrew_enabled);
    // The grid panel is tested before "T", so a control on it stays left to right whatever its
    // flag says.
    if (flag == u"F"_s || on_ctrl_grid_panel) return {.RightToLeft = false, .ParentBiDi = false};
    if (flag == u"T"_s) return {.RightToLeft = true, .ParentBiDi = false};
    return {.RightToLeft = false, .ParentBiDi = true};
}

QString Calc_Field_Ctrl_Field(const TCalc_Ctrl_Def& def)
{
    const QString calc = Calc_Family_Field_Name({.FIELDTYPEID = def.FIELDTYPEID,
                                                 .FIELDNAME = Trim_Right(def.FIELDNAME),
                                                 .ZUDATA_FROM = Str_To_Int_Def(Trim_Both(def.ZUDATA_FROM), 0),
                                                 .SELECTFIELDNAME = Trim_Right(def.SELECTFIELDNAME),
                                                 .LOOKUPBYFIELD = Trim_Right(def.LOOKUPBYFIELD),
                                                 .LOOKUPRESULTBYFIELD = Trim_Right(def.LOOKUPRESULTBYFIELD)});
    return calc.isEmpty() ? Trim_Right(def.FIELDNAME) : calc;
}

QString Picture_Mask(const QString& picture)
{
    const int line = Str_To_Int_Def(picture, 0);
    // A positive number is a line of the mask table; other text, "0" and negatives included, is
    // itself the mask and goes back unchanged.
    if (line <= 0) return picture;
    // A missing line or field is reported by the reader and gives no mask. The stored value
    // keeps the blanks that fill its packed width; they are no part of the mask.
    QString mask;
    Get_Str_Fld(Tbl_Input_Masks, line, u"MASK"_s, mask);
    return Trim_Right(mask);
}

std::optional<int> Color_Rule_Line(const TMyColor_Obj& rule, const QVariant& value)
{
    // A fixed number, 0 included, wins over the value; a negative one leaves the choice to the
    // value.
    if (rule.Color_num >= 0) return rule.Color_num;
    if (rule.Is_Boolean) return Trim_Right(value.toString()) == u"T"_s ? 1 : 0;
    // As a field reads as an integer: no value is 0, a real is rounded.
    if (!value.isValid()) return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return static_cast<int>(value.toLongLong());
    case QMetaType::Double: return static_cast<int>(Round(value.toDouble()));
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    default: {
        int line = 0;
        // Text that is no whole number gives no line at all, unlike a missing value, which gives
        // 0.
        if (!Try_Str_To_Int(value.toString(), line)) return std::nullopt;
        return line;
    }
    }
}

TStored_Geometry Get_Ctrl_Geometry(TDock dock, const QRect& rect)
{
    switch (dock) {
    case TDock::Top: return {.Top = 0, .Left = 0, .Width = 0, .Height = rect.height()};
    // The huge top marks the bottom dock: Geometry_Kind tests for more than 9999, so this number
    // must stay above that limit.
    case TDock::Bottom: return {.Top = 99999, .Left = 0, .Width = 0, .Height = rect.height()};
    case TDock::Right: return {.Top = 0, .Left = 0, .Width = rect.width(), .Height = 0};
    case TDock::Client: return {};
    case TDock::None:
    case TDock::Left: break;
    }
    return {.Top = rect.top(), .Left = rect.left(), .Width = rect.width(), .Height = rect.height()};
}

int Geometry_Kind(int top, int left, int width, int height)
{
    // The extent that is not 0 tells the docks apart: 0, 0, 0, 25 is kind 1 and 0, 0, 80, 0 is
    // kind 3, while 5, 10, 80, 25 falls through to 0.
    if (top == 0 && left == 0 && width == 0 && height != 0) return 1;
    if (top == 0 && left == 0 && width == 0 && height == 0) return 2;
    if (top == 0 && left == 0 && width != 0 && height == 0) return 3;
    if (top > 9999 && left == 0 && width == 0 && height != 0) return 4;
    return 0;
}

int Geometry_Kind(const TStored_Geometry& g)
{
    return Geometry_Kind(g.Top, g.Left, g.Width, g.Height);
}

bool Ctrls_Overlap(const QRect& a, const QRect& b)
{
    // The leftmost and the topmost (b on a tie) must reach past the other's edge.
    const QRect& left_one = a.left() < b.left() ? a : b;
    const QRect& left_other = &left_one == &a ? b : a;
    const QRect& top_one = a.top() < b.top() ? a : b;
    const QRect& top_other = &top_one == &a ? b : a;
    // Both tests are strict, so controls that only touch don't overlap: lefts 0 and 10 with width
    // 10 give 10 > 10, which is false.
    return top_one.top() + top_one.height() > top_other.top()
           && left_one.left() + left_one.width() > left_other.left();
}

bool Obj_Type_Has_Grid_Panel(int object_type)
{
    TDRXQVQuery input_def;
    input_def.SQL.SetText(
        u"Select * from ZU_OBJ_INPUT_DEF  Where OBJECT_TYPE_9001=:OBJECT_TYPE_9001 AND MAIN_CODE=1"_s);
    input_def.ParamByName(u"OBJECT_TYPE_9001"_s).SetAsInteger(object_type);
    input_def.Open();
    if (input_def.IsEmpty()) return false;

    TDRXQVQuery kind;
    kind.SQL.SetText(u"Select * from ZUKIND WHERE KINDID=:KINDID"_s);
    // The first main definition row names the kind whose panel height decides; without either row
    // the answer is false.
    kind.ParamByName(u"KINDID"_s).SetAsInteger(input_def.FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger());
    kind.Open();
    return !kind.IsEmpty() && kind.FieldByName(u"GRD_PANEL_HEIGHT"_s).AsInteger() > 0;
}
