/*
 * Sorts numeric field type codes into families by range and answers the other type questions from
 * that. Field_Family is the single place that knows the ranges for calculated codes;
 * Is_Calculated_Type, Calc_Value_Type and Calc_Has_Grid_Column all go through it. The text helpers
 * at the end compare stored values without their trailing blanks.
 */
#include "field_types.h"

TField_Family Field_Family(int t)
{
    // The round codes 200, 300 and 400 are plain, so the ranges below leave them out at both ends;
    // a negative code matches no test and ends as Unknown.
    if ((t >= 0 && t <= 100) || t == 200 || t == 300 || t == 400) return TField_Family::Plain;
    if (t > 100 && t < 200) return TField_Family::Calc_Table;
    if (t > 200 && t < 300) return TField_Family::Calc_Second;
    if (t > 300 && t < 400) return TField_Family::Calc_Lookup;
    if (t > 400 && t <= 499) return TField_Family::Calc_Price;
    if (t == Field_Type::Sub_Table_Display) return TField_Family::Sub_Table_Disp;
    if (t == Field_Type::Sub_Table) return TField_Family::Sub_Table;
    return TField_Family::Unknown;
}

bool Is_Calculated_Type(int t)
{
    switch (Field_Family(t)) {
    case TField_Family::Calc_Table:
    case TField_Family::Calc_Second:
    case TField_Family::Calc_Lookup:
    case TField_Family::Calc_Price:
        return true;
    default:
        return false;
    }
}

int Calc_Value_Type(int t)
{
    switch (Field_Family(t)) {
    // Code 107 gives 7, a code table; a price code such as 405 gives Real whatever its last
    // digits.
    case TField_Family::Calc_Table: return t - 100;
    case TField_Family::Calc_Second: return t - 200;
    case TField_Family::Calc_Lookup: return t - 300;
    case TField_Family::Calc_Price: return Field_Type::Real;
    default: return t;
    }
}

bool Calc_Has_Grid_Column(int t)
{
    return Is_Calculated_Type(t);
}

bool Is_Range_Field_Type(int t) { return t < Field_Type::Sub_Table_Display; }
bool Is_Export_Field_Type(int t) { return t < Field_Type::Sub_Table; }

TField_Behave Parse_Behave(const QString& behave)
{
    // Read without trailing blanks; a leading blank is part of the value.
    QString b = behave.toUpper();
    while (!b.isEmpty() && b.back() == QLatin1Char(' ')) b.chop(1);
    if (b == QLatin1String("HIDDEN")) return TField_Behave::Hidden;
    if (b == QLatin1String("VIEW")) return TField_Behave::View;
    if (b == QLatin1String("MUST")) return TField_Behave::Must;
    return TField_Behave::Normal;
}

bool Is_Table_Type(const QString& stored, const QString& type, bool ignore_case)
{
    // Only the stored value is trimmed, so a type passed with trailing blanks would never match.
    QString s = stored;
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s.compare(type, ignore_case ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}
