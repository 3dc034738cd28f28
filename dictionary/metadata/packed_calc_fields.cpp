/*
 * Fills the calculated fields of a row from one text column that holds many packed values. The
 * walk over the definition rows cuts each value out by its start and size, formats it by type and,
 * for coded types, looks up a description for a second field. The name of that second field comes
 * from a function the caller passes in, which lets code-table lines and trailer records share the
 * same walk. A date that is no number ends the walk with an exception, while a failed description
 * lookup costs only that description.
 */
#include "dictionary/metadata/packed_calc_fields.h"

#include "dictionary/metadata/field_types.h"

#include "foundation/params/lookups.h"
#include "foundation/params/packed_data.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {

// A date packed as a day number, in the short date format; a text that is no number raises.
QString Packed_Date_Text(const QString& value)
{
    // The value still has its padding, so it is trimmed before the number test; a slice of blanks
    // only gives an empty text instead of the exception below.
    const QString number_text = value.trimmed();
    if (number_text.isEmpty()) return QString();
    double day = 0;
    if (!Try_Str_To_Float(number_text, day))
        throw EDrxError(u"'"_s + value + u"' is not a valid floating point value"_s);
    return Date_To_Str(day);
}

// Sets a companion field; a missing field or a failing lookup leaves it empty.
template <typename Compute>
void Set_Companion(TDRXQVQuery& data_set, const QString& name, Compute compute)
{
    // Leaving before compute() is called spares the lookup for a definition that has no companion.
    if (name.isEmpty()) return;
    try {
        TField* f = data_set.FindField(name);
        if (!f) return;
        f->SetAsString(compute());
    } catch (const std::exception&) {
        // The row is shown without the description.
    }
}

}  // namespace

QString Values_Companion_Name(int field_type, const QString& field_name, const QString&)
{
    switch (field_type) {
    case Field_Type::Code_Table: return u"SELECT_"_s + field_name;
    case Field_Type::Sql_Lookup: return u"ZULookUp_"_s + field_name;
    case Field_Type::Db_Select: return u"DbSelect_"_s + field_name;
    default: return QString();
    }
}

// The empty name for other types makes Set_Companion return at once, so no lookup runs for them.
QString Trailer_Companion_Name(int field_type, const QString&, const QString& select_field_name)
{
    switch (field_type) {
    case Field_Type::Code_Table:
    case Field_Type::Sql_Lookup: return select_field_name;
    default: return QString();
    }
}

void Calc_Packed_Fields(TDRXQVQuery& data_set, const QString& data_column, TDRXQVQuery& field_defs,
                        const TCompanion_Name_Fn& companion_name)
{
    if (!field_defs.Active()) return;
    TDRXQVQuery& defs = field_defs;
    const QString data = data_set.FieldByName(data_column).AsString();
    const auto text = [&defs](const QString& name) { return defs.FieldSTRByName(name).GetAsString(); };
    const auto number = [&defs](const QString& name) { return defs.FieldByName(name).AsInteger(); };
    defs.First();
    // The row count is read once, before the walk, and Eof() can end it earlier. Both steps sit in
    // the loop header, so a "continue" in the body still moves to the next definition.
    for (int step = defs.RecordCount(); step > 0 && !defs.Eof(); --step, defs.Next()) {
        const QString name = text(u"FIELDNAME"_s);
        TField* field = data_set.FindField(name);
        if (!field) continue;
        const QString value = Get_Packed_Field(data, number(u"ZUDATA_FROM"_s), number(u"ZUDATA_SIZE"_s));
        const int type = number(u"FIELDTYPEID"_s);
        switch (type) {
        case Field_Type::Date: field->SetAsString(Packed_Date_Text(value)); break;
        // Anything but exactly "T", an empty value included, clears the mark.
        case Field_Type::Check_Box: field->SetAsString(value == u"T"_s ? u"X"_s : QString()); break;
        case Field_Type::Yes_No_Choice:
            field->SetAsString(value == u"T"_s ? text(u"TRUEVALUE"_s) : text(u"FALSEVALUE"_s));
            break;
        default: field->SetAsString(value); break;
        }
        // The field itself is already written here, so an empty value still replaces what it
        // showed; only the description is skipped.
        if (value.isEmpty()) continue;
        if (type != Field_Type::Code_Table && type != Field_Type::Sql_Lookup && type != Field_Type::Db_Select)
            continue;
        // FindField is used so that a definitions query without this column still works; the
        // companion name is then built from an empty text.
        const TField* select_field = defs.FindField(u"SELECTFIELDNAME"_s);
        const QString select_name = select_field ? Trim_Right(select_field->AsString()) : QString();
        const QString companion = companion_name ? companion_name(type, name, select_name) : QString();
        const QString code = Trim_Right(value);
        switch (type) {
        case Field_Type::Code_Table:
            // The lambda runs inside Set_Companion before the cursor moves, so number() still
            // reads the current definition. A code of "12" plus blanks is looked up as 12, a text
            // that is no number as 0.
            Set_Companion(data_set, companion,
                          [&] { return Get_Values_Desc(number(u"SELECTID"_s), Str_To_Int_Def(code, 0)); });
            break;
        case Field_Type::Sql_Lookup:
            Set_Companion(data_set, companion, [&] {
                return Get_Lookup_Value(text(u"LOOKUP_SQL_1"_s), text(u"LOOKUPBYFIELD"_s),
                                        text(u"LOOKUPRESULTBYFIELD"_s), code);
            });
            break;
        // Only Db_Select gets here, because the test above let just three types through. The two
        // halves of its SQL are joined with a blank.
        default:
            Set_Companion(data_set, companion, [&] {
                return Get_DbSelect_Value(text(u"LOOKUP_SQL_1"_s) + u" "_s + text(u"LOOKUP_SQL_2"_s),
                                          text(u"LOOKUPBYFIELD"_s), text(u"LOOKUPRESULTBYFIELD"_s), code,
                                          text(u"LOOKUP_STR_CODE"_s) == u"T"_s);
            });
            break;
        }
    }
}
