#pragma once

// Display and edit formats of a dataset's fields, and the text a format gives a value.
//
// The dataset keeps no formats of its own: they are kept on it as dynamic properties, one per
// field name, beside those Add_Calc_Field gives its calculated fields (tbl_sql.h). A field with
// no display format of its own shows the format Add_Calc_Field gave it.

#include <QString>
#include <QVariant>

class TDRXQVQuery;
class TField;

void Set_Display_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format);
void Set_Edit_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format);
// A currency field shows its value as money ("$" mask of a real field).
void Set_Currency(TDRXQVQuery& data_set, const QString& field_name, bool currency);

// The display label and the number format a calculated field was declared with (kept on the
// dataset by the field's name as given).
void Set_Calc_Field_Label(TDRXQVQuery& data_set, const QString& field_name, const QString& label);
void Set_Calc_Field_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format);
QString Calc_Field_Display_Label(const TDRXQVQuery& data_set, const QString& field_name);
QString Calc_Field_Format(const TDRXQVQuery& data_set, const QString& field_name);

QString Display_Format(const TDRXQVQuery& data_set, const QString& field_name);
QString Edit_Format(const TDRXQVQuery& data_set, const QString& field_name);
bool Is_Currency(const TDRXQVQuery& data_set, const QString& field_name);

// The platform's FormatFloat for the patterns masks use: up to three sections
// ("positive;negative;zero"), "0" a digit always shown, "#" a digit shown when significant,
// "." the decimal separator, "," anywhere among the digits groups thousands, text in quotes
// and other characters as they stand. Halves round away from zero on the decimal digits the
// value stands for. An empty format gives Float_To_Str.
QString Format_Float(const QString& format, double value);

// The text of the field's current value by its display format: numbers by Format_Float (a
// currency field with two decimals), date-times by Format_Date_Time; null -> "".
QString Field_Display_Text(const TField& field);
// The same for a value of the field at another row (a grid's cell).
QString Value_Display_Text(const TField& field, const QVariant& value);
