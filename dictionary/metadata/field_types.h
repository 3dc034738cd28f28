#pragma once

#include <QString>

// FIELDTYPEID codes of the field definitions (ZUKNFLDDEF).
namespace Field_Type {
constexpr int None = 0;
constexpr int Integer = 1;
constexpr int Real = 2;
constexpr int Date = 3;
constexpr int Text = 4;
constexpr int File_Name = 5;
constexpr int Code_Table = 7;
constexpr int Yes_No_Letter = 8;
constexpr int Check_Box = 9;
constexpr int Date_Time = 10;
constexpr int Time = 11;
constexpr int Yes_No_Choice = 13;
constexpr int Branch = 22;
constexpr int Counter = 23;
constexpr int Sql_Lookup = 24;
constexpr int Db_Select = 25;
constexpr int Trailer_Select = 26;
constexpr int Colour = 30;
constexpr int Sub_Table_Display = 999;
constexpr int Sub_Table = 1000;
}  // namespace Field_Type

// The families of calculated and sub-table codes.
enum class TField_Family {
    Plain,          // a stored or packed value (codes up to 100, and 200, 300, 400)
    Calc_Table,     // 101-199 "Calc_X_": from another table definition's SQL
    Calc_Second,    // 201-299 "Calc_200_"
    Calc_Lookup,    // 301-399 "Calc_300_": lookup by field
    Calc_Price,     // 401-499 "Calc_400_": price calculations
    Sub_Table_Disp, // 999: sub-table with a display column
    Sub_Table,      // 1000: sub-table
    Unknown         // 500-998 and above 1000
};

TField_Family Field_Family(int field_type_id);
bool Is_Calculated_Type(int field_type_id);
// The value type of a calculated code (code - 100, - 200, - 300; price fields are reals); else the code.
int Calc_Value_Type(int field_type_id);
// The grid shows a calculated column for every calculated code.
bool Calc_Has_Grid_Column(int field_type_id);
// Field lists of ranges take codes below 999, XML exports codes below 1000.
bool Is_Range_Field_Type(int field_type_id);
bool Is_Export_Field_Type(int field_type_id);

// BEHAVE of a field definition, compared as the whole value upper-cased.
enum class TField_Behave { Normal, Hidden, View, Must };
TField_Behave Parse_Behave(const QString& behave);

// TABLETYPE values of ZUTBLDEF.
namespace Table_Type {
inline const QString Tran_Table = QStringLiteral("TRAN TABLE");
inline const QString Db_Table = QStringLiteral("DB TABLE");
inline const QString Sql_Table = QStringLiteral("SQL TABLE");
inline const QString Exec_Sql = QStringLiteral("EXEC SQL");
inline const QString Batch = QStringLiteral("BATCH");
}  // namespace Table_Type

// Whole-value comparison; ignore_case for the readers that compare upper-cased.
bool Is_Table_Type(const QString& stored, const QString& type, bool ignore_case);
