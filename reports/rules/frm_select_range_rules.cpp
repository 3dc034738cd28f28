/*
 * Turns stored range fields into the values and positions with which their entry lines open.
 * Range_Line_Start copies a row's texts, then picks by field kind which value members to fill; the
 * date and time kinds pass each default through Range_Date_Code and Range_Date_Start separately.
 * The geometry functions are plain arithmetic on a line index or count. No state is kept here
 * between calls.
 */
#include "reports/rules/frm_select_range_rules.h"

#include "dictionary/engine/tbl_sql.h"
#include "foundation/params/code_tables.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The end of a day as the time pickers show it (23:59:59).
constexpr TDateTime Day_End = 0.99999;

// Halves go to the even neighbour.
int Round_Half_Even(double v)
{
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return static_cast<int>(f) + 1;
    if (diff < 0.5)
        return static_cast<int>(f);
    // Exactly half: v = 27.5 has lower = 27, odd, so 28; v = 82.5 stays at 82. For -27.5 floor
    // gives -28, which is even and is kept.
    const int lower = static_cast<int>(f);
    return lower % 2 == 0 ? lower : lower + 1;
}

}  // namespace

int Range_Date_Code(const QString& text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok ? code : 0;
}

TRange_Date_Start Range_Date_Start(int code)
{
    // Read once, so the date and the time of day come from the same instant even around midnight.
    const TDateTime now = Now();
    const TDateTime today = std::floor(now);
    const TDateTime time_now = now - today;
    TRange_Date_Start s;
    switch (code) {
    case 0:
        s = {.Date_Min = today, .Date_Max = today, .Time_Min = 0, .Time_Max = time_now,
             .Date_Time_Min = today, .Date_Time_Max = today};
        break;
    case 1: {
        int y = 0, m = 0, d = 0;
        Decode_Date(today, y, m, d);
        const TDateTime first = Encode_Date(y, m, 1);
        // The day before the first of the next month, which needs no month lengths: February 2024
        // gives 1 March less 1, the 29th. December must step to January of the next year, as month
        // 13 does not exist.
        const TDateTime last = (m == 12 ? Encode_Date(y + 1, 1, 1) : Encode_Date(y, m + 1, 1)) - 1;
        s = {.Date_Min = first, .Date_Max = last, .Time_Min = 0, .Time_Max = Day_End,
             .Date_Time_Min = first, .Date_Time_Max = last};
        break;
    }
    case 2: {
        const int y = Year_Of(today);
        const TDateTime first = Encode_Date(y, 1, 1);
        const TDateTime last = Encode_Date(y + 1, 1, 1) - 1;
        s = {.Date_Min = first, .Date_Max = last, .Time_Min = 0, .Time_Max = Day_End,
             .Date_Time_Min = first, .Date_Time_Max = last};
        break;
    }
    case 3: {
        const TDateTime first = Get_Base_Date();
        const TDateTime last = Encode_Date(2049, 12, 31);
        s = {.Date_Min = first, .Date_Max = last, .Time_Min = 0, .Time_Max = 0,
             .Date_Time_Min = first, .Date_Time_Max = last};
        break;
    }
    // Any other code, negative ones included, pins both times to the present moment and leaves
    // date and time at 0.
    default:
        s = {.Date_Min = today, .Date_Max = today, .Time_Min = time_now, .Time_Max = time_now,
             .Date_Time_Min = 0, .Date_Time_Max = 0};
        break;
    }
    return s;
}

TRange_Line_Geometry Range_Line_Geometry(int k, int scroll_box_width)
{
    TRange_Line_Geometry g;
    g.Top = k * 55 + 1;
    g.Width = scroll_box_width - 10;
    // Integer division drops remainders: a box 485 wide gives width 475, sides (475 - 70) / 2 =
    // 202 and captions (202 - 5) / 2 = 98.
    g.Side_Width = (g.Width - 50 - 20) / 2;
    g.Caption_Width = (g.Side_Width - 5) / 2;
    return g;
}

int Range_Separator_Top(int or_count)
{
    return Round_Half_Even((or_count - 1) * 55.0 + 27.5);
}

TRange_Line_Start Range_Line_Start(const TRange_Field_Row& row, int owner_object_no)
{
    TRange_Line_Start start;
    start.Enabled = row.May_Change;
    TRange_Line_Obj& line = start.Line;
    line.Label = row.Field_Label;
    line.Field_NAME = row.Field_Type >= 100
                          ? Translate_Calc_Field_Name(owner_object_no, row.Field_Name)
                          : row.Field_Name;
    line.Str_op1 = row.Op1;
    line.Str_op2 = row.Op2;
    line.Str_logical_op = u" "_s + row.Logical_Op + u" "_s;
    line.Min = row.Def_Min;
    line.Max = row.Def_Max;
    line.FieldTYPE = row.Field_Type;
    line.OR_AND = row.Or_Group;

    switch (Range_Kind(row.Field_Type)) {
    case TRange_Kind::Number:
    case TRange_Kind::Text:
        line.Ed_Min = row.Def_Min;
        line.Ed_Max = row.Def_Max;
        break;
    case TRange_Kind::Date:
        // The two bounds have their own codes and take opposite ends of the period: a minimum of
        // "2" with a maximum of "0" runs from 1 January to today.
        line.Dt_Min = Range_Date_Start(Range_Date_Code(row.Def_Min)).Date_Min;
        line.Dt_Max = Range_Date_Start(Range_Date_Code(row.Def_Max)).Date_Max;
        break;
    case TRange_Kind::Time:
        line.Dt_Min = Range_Date_Start(Range_Date_Code(row.Def_Min)).Time_Min;
        line.Dt_Max = Range_Date_Start(Range_Date_Code(row.Def_Max)).Time_Max;
        break;
    case TRange_Kind::Date_Time:
        line.Dt_DateTime_Min = Range_Date_Start(Range_Date_Code(row.Def_Min)).Date_Time_Min;
        line.Dt_DateTime_Max = Range_Date_Start(Range_Date_Code(row.Def_Max)).Date_Time_Max;
        break;
    case TRange_Kind::Code:
    case TRange_Kind::Lookup:
        line.Select_Min = row.Def_Min;
        line.Select_Max = row.Def_Max;
        break;
    case TRange_Kind::Yes_No:
        line.GRP_RADIO = Range_Radio_Of_Defaults(row.Def_Min, row.Def_Max);
        break;
    case TRange_Kind::None:
        break;
    }
    return start;
}
