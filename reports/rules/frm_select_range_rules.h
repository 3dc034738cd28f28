#pragma once

// The rules of the range entry window that need no widget: the starting values of the date
// codes, where the lines and the separator lie, and what a line shows when it is built from its
// stored range field.

#include "reports/ranges/range_conditions.h"

#include "foundation/util/date_time.h"

#include <QString>

// A stored date code ("0" now, "1" this month, "2" this year, "3" open) read as an integer;
// anything unreadable counts as 0.
int Range_Date_Code(const QString& text);

// The starting values of one date code on the clock (foundation/util/clock.h), as the pickers
// show them: dates at midnight, times as the time of day only, date and time as they stand.
struct TRange_Date_Start {
    TDateTime Date_Min = 0, Date_Max = 0;
    TDateTime Time_Min = 0, Time_Max = 0;
    TDateTime Date_Time_Min = 0, Date_Time_Max = 0;
};
TRange_Date_Start Range_Date_Start(int code);

// Geometry of the lines in the scroll box: line k (the count of lines before it) lies at
// left 5, top k * 55 + 1, 52 high, as wide as the box less 10; its two sides are each
// (line width - 70) / 2 wide and a side's caption panel takes (side width - 5) / 2.
struct TRange_Line_Geometry {
    int Left = 5;
    int Top = 1;
    int Height = 52;
    int Width = 0;
    int Side_Width = 0;
    int Caption_Width = 0;
};
TRange_Line_Geometry Range_Line_Geometry(int k, int scroll_box_width);

// Top of the separator below the OR lines: (or_count - 1) * 55 + 27.5, halves to the even
// neighbour (-28 without OR lines, 28 for one, 82 for two, 138 for three).
int Range_Separator_Top(int or_count);

// One stored range field (a ZU_QBF_FIELDS row) as the entry window reads it.
struct TRange_Field_Row {
    QString Field_Name{};   // QFF_FIELD_NAME
    QString Field_Label{};  // QFF_FIELD_LABEL
    QString Op1{}, Op2{};   // QFF_OP1, QFF_OP2
    QString Logical_Op{};   // QFF_LOGICAL_OP
    QString Def_Min{}, Def_Max{};
    int Field_Type = 0;     // QFF_FIELDTYPE
    bool May_Change = true; // QFF_GET_RNG = "T"
    bool Or_Group = false;  // QFF_OR_AND = "T"
    bool operator==(const TRange_Field_Row&) const = default;
};

// A line as it starts: the values its controls show (the defaults, date codes turned into
// their starting values, the radio item chosen by the defaults) and whether they are enabled.
// The field name of a calculated type (100 and more) is the owner's stored calculated-field
// name. The looked-up names of code lines are left to the window.
struct TRange_Line_Start {
    TRange_Line_Obj Line{};
    bool Enabled = true;
};
TRange_Line_Start Range_Line_Start(const TRange_Field_Row& row, int owner_object_no);
