#pragma once

// The lines of a range while it is applied, as plain values (the entry window fills them from
// its controls), and what they turn into: one condition text and one readable description.

#include "foundation/util/date_time.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The value kind of a field type code: the code modulo 100, so the calculated types 101 to 499
// act as their last two digits.
enum class TRange_Kind {
    None,       // no control and no condition
    Number,     // 1, 2
    Date,       // 3
    Text,       // 4
    Code,       // 7: a code of a code table
    Yes_No,     // 8, 9, 13: 'T' or 'F'
    Date_Time,  // 10
    Time,       // 11
    Lookup,     // 24, 25: a code of an SQL lookup
};
TRange_Kind Range_Kind(int field_type);

// The stored defaults (minimum, maximum) of a new range field: "0" and "9999" for integers and
// codes, "0.00" and "9999.00" for floating point, empty texts for texts, date code "0" twice for
// dates and times, "F" and "T" for yes/no; codes 101 to 125 as their last two digits. None for
// every other code: nothing is stored.
std::optional<std::pair<QString, QString>> New_Range_Field_Defaults(int field_type);

// The radio group of a yes/no line; None: no item chosen.
enum class TRange_Radio { None, All, Yes, No };
// The item the stored defaults choose: "T" and "F" all, "T" and "T" yes, any other pair no.
TRange_Radio Range_Radio_Of_Defaults(const QString& Min, const QString& Max);

// One line of a range being applied. The values of the controls are read only for the line's
// kind: texts and numbers from Ed_, dates and times from Dt_, date and time from
// Dt_DateTime_, codes from Select_ with their looked-up names in Lb_Select_, yes/no from
// GRP_RADIO.
struct TRange_Line_Obj {
    QString Label{};           // the field label, the line's item text
    QString Field_NAME{};      // the field name used in conditions
    QString Str_op1{};         // QFF_OP1: the comparison with the minimum
    QString Str_op2{};         // QFF_OP2: the comparison with the maximum
    QString Str_logical_op{};  // a blank, QFF_LOGICAL_OP, a blank
    QString Min{};             // QFF_DEF_MIN
    QString Max{};             // QFF_DEF_MAX
    int FieldTYPE = 0;         // QFF_FIELDTYPE
    bool OR_AND = false;       // the field joins the OR group

    QString Ed_Min{}, Ed_Max{};
    TDateTime Dt_Min = 0, Dt_Max = 0;
    TDateTime Dt_DateTime_Min = 0, Dt_DateTime_Max = 0;
    QString Select_Min{}, Select_Max{};
    bool Sel_Str_Code = false;  // the lookup's codes are texts
    QString Lb_Select_Min{}, Lb_Select_Max{};
    TRange_Radio GRP_RADIO = TRange_Radio::None;
};

// The typed value of a number or code line that is not a number in the process's number format
// (the first of minimum and maximum); none when the line's values are fine. Such a line gives
// no condition and the entry window keeps the user.
std::optional<QString> Refused_Range_Value(const TRange_Line_Obj& line);

// The condition of one line; empty when its kind has none, when a typed number is refused, or
// when a stored operator is not one of ">", "<", ">=", "<=", "=", "<>" or the logical one not
// AND or OR (then one general-log line). Typed values are literals of their kind. In filter mode
// (the dataset filter) dates are quoted texts of the process's date format and a text search is
// the filter's LIKE; in SQL mode dates are the database's literals and a text search is the
// translation file's "INSTR".
QString Create_Filter_Condition(const TRange_Line_Obj& line, bool by_filter);

// The readable description of one line (by the field type code: 0 to 25, and 101 to 125 as
// their last two digits; nothing for other codes).
QString Create_Desc_Condition(const TRange_Line_Obj& line);

// What the entry window's "Go" makes of its lines.
struct TRange_Selection {
    QString Filter_Result{};   // the AND conditions joined by " And ", then the OR conditions in parentheses
    QString Desc_Condition{};  // the descriptions of the lines with a condition, OR lines first
    bool Qbf_was_activated = false;
    QStringList Refused{};     // labels of the lines whose typed number was refused: nothing is activated
};

// The joining of "Go": nothing is activated without lines or with a refused value; a line
// without a condition adds neither a condition, nor a separator, nor a description.
TRange_Selection Join_Range_Lines(const std::vector<TRange_Line_Obj>& lines, bool by_filter);
