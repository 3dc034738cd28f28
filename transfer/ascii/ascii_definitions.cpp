/*
 * Loads transfer definitions from the database into plain structs and works out which fields a
 * record has and in what order. A caller loads the definition row by id, then its field rows, and
 * hands those to the delimited or the fixed layout function. Both layout functions return a
 * filtered copy and leave the loaded vector as it was. Each load runs its own query and keeps
 * nothing between calls.
 */
#include "ascii_definitions.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool Is_Ascii_String_Type(int afd_type)
{
    return afd_type == 4 || afd_type == 5 || afd_type == 6;
}

// The query must stand on a row. Columns are found by name, so their order in "select *" does not
// matter.
TAscii_Def TAscii_Def::From_Row(const TDRXQVQuery& q)
{
    TAscii_Def d;
    d.ASCII_DEF_ID = Field_Int(q, u"ASCII_DEF_ID"_s);
    d.TABLE_NAME = Trim_Both(Field_Text(q, u"TABLE_NAME"_s));
    d.TBL_DEF_NUMBER = Field_Int(q, u"TBL_DEF_NUMBER"_s);
    d.FILE_NAME = Trim_Both(Field_Text(q, u"FILE_NAME"_s));
    d.DELIMITED = Trim_Both(Field_Text(q, u"DELIMITED"_s));
    d.DELIMITER = q.FieldByName(u"DELIMITER"_s).AsString();
    d.END_OF_LINE = Field_Int(q, u"END_OF_LINE"_s);
    d.DELETE_FILE_AFTER_INPUT = Trim_Both(Field_Text(q, u"DELETE_FILE_AFTER_INPUT"_s));
    d.OS_OPER_BEFORE = Field_Int(q, u"OS_OPER_BEFORE"_s);
    d.OS_OPER_AFTER = Field_Int(q, u"OS_OPER_AFTER"_s);
    return d;
}

// Flags stay as text here and are compared with "T" by the accessors: trimming lets "T " count as
// set, while "t" does not.
TAscii_Fld_Def TAscii_Fld_Def::From_Row(const TDRXQVQuery& q)
{
    TAscii_Fld_Def f;
    f.ASCII_DEF_ID = Field_Int(q, u"ASCII_DEF_ID"_s);
    f.FIELD_NO = Field_Int(q, u"FIELD_NO"_s);
    f.FIELDNAME = Trim_Both(Field_Text(q, u"FIELDNAME"_s));
    f.LOCATION = Field_Int(q, u"LOCATION"_s);
    f.LEN = Field_Int(q, u"LEN"_s);
    f.SERIAL_ASCII = Field_Int(q, u"SERIAL_ASCII"_s);
    f.AFD_TYPE = Field_Int(q, u"AFD_TYPE"_s);
    f.AFD_INDEX = Trim_Both(Field_Text(q, u"AFD_INDEX"_s));
    f.SELECT_TYPE = Field_Int(q, u"SELECT_TYPE"_s);
    f.AFD_DEF = q.FieldByName(u"AFD_DEF"_s).AsString();
    f.PARAM_LOCATION = Field_Int(q, u"PARAM_LOCATION"_s);
    f.PARAM_LEN = Field_Int(q, u"PARAM_LEN"_s);
    f.PICTURE = Trim_Both(Field_Text(q, u"PICTURE"_s));
    f.SELECT_TABLE_NO = Field_Int(q, u"SELECT_TABLE_NO"_s);
    f.DATA_FIELD_NAME = Trim_Both(Field_Text(q, u"DATA_FIELD_NAME"_s));
    f.ACCEPT_NOT_EXISTING = Trim_Both(Field_Text(q, u"ACCEPT_NOT_EXISTING"_s));
    f.IS_HEX = Trim_Both(Field_Text(q, u"IS_HEX"_s));
    f.BOOLEAN_TRUE = Trim_Both(Field_Text(q, u"BOOLEAN_TRUE"_s));
    f.COUNTER_ID = Field_Int(q, u"COUNTER_ID"_s);
    f.YEAR_FROM = Field_Int(q, u"YEAR_FROM"_s);
    f.YEAR_LEN = Field_Int(q, u"YEAR_LEN"_s);
    f.MONTH_FROM = Field_Int(q, u"MONTH_FROM"_s);
    f.MONTH_LEN = Field_Int(q, u"MONTH_LEN"_s);
    f.DAY_FROM = Field_Int(q, u"DAY_FROM"_s);
    f.DAY_LEN = Field_Int(q, u"DAY_LEN"_s);
    f.HOUR_FROM = Field_Int(q, u"HOUR_FROM"_s);
    f.HOUR_LEN = Field_Int(q, u"HOUR_LEN"_s);
    f.MINUTE_FROM = Field_Int(q, u"MINUTE_FROM"_s);
    f.MINUTE_LEN = Field_Int(q, u"MINUTE_LEN"_s);
    return f;
}

std::optional<TAscii_Def> Load_Ascii_Def(int definition_id)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZUASCIIDEF WHERE ASCII_DEF_ID=:ASCII_DEF_ID"_s);
    q.ParamByName(u"ASCII_DEF_ID"_s).SetAsInteger(definition_id);
    q.Open();
    // Tested before From_Row, which needs a current row to read.
    if (q.IsEmpty()) return std::nullopt;
    return TAscii_Def::From_Row(q);
}

std::vector<TAscii_Fld_Def> Load_Ascii_Fld_Defs(int definition_id)
{
    TDRXQVQuery q;
    // The order matters later: Fixed_Layout keeps it as it is, and Delimited_Layout falls back on
    // it for equal positions.
    q.SQL.SetText(u"Select * From ZUASCIIFLDDEF Where ASCII_DEF_ID="_s + QString::number(definition_id) +
                  u" Order by FIELD_NO"_s);
    q.Open();
    std::vector<TAscii_Fld_Def> fields;
    fields.reserve(static_cast<size_t>(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) fields.push_back(TAscii_Fld_Def::From_Row(q));
    return fields;
}

std::vector<TAscii_Fld_Def> Delimited_Layout(const std::vector<TAscii_Fld_Def>& fields)
{
    std::vector<TAscii_Fld_Def> layout;
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(layout),
                 [](const TAscii_Fld_Def& f) { return f.SERIAL_ASCII > 0; });
    // Fields with SERIAL_ASCII 3, 0, 1, 1 lose the second one above and come out as 1, 1, 3, the
    // two 1s still in FIELD_NO order. A plain sort could swap them.
    std::stable_sort(layout.begin(), layout.end(),
                     [](const TAscii_Fld_Def& a, const TAscii_Fld_Def& b) { return a.SERIAL_ASCII < b.SERIAL_ASCII; });
    return layout;
}

std::vector<TAscii_Fld_Def> Fixed_Layout(const std::vector<TAscii_Fld_Def>& fields)
{
    std::vector<TAscii_Fld_Def> layout;
    // Not sorted by LOCATION, since the export places each value at its own LOCATION. A field
    // without a length takes no room in the record.
    std::copy_if(fields.begin(), fields.end(), std::back_inserter(layout),
                 [](const TAscii_Fld_Def& f) { return f.LEN > 0; });
    return layout;
}
