/*
 * Turns the field definitions of a kind into extra fields, formats and colour rules on a query.
 * Add_Tbl_Dyn_Fields tries the table's own kind, then those of its object type; Add_Dyn_Fields
 * walks one kind and hands each row to Add_Dynamic_Field, which names and declares the field.
 * Colour rules and database selections go into the record found by the query's Tag, name
 * translations into Calc_Fld_Trn_List. Declaring closes the query, and Add_Dyn_Fields opens it
 * again if it was open on entry.
 */
#include "dyn_fields.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/field_types.h"
#include "foundation/db/display_format.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/db/query_impl.h"
#include "foundation/db/read_only_sql.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"
#include "foundation/db/vars_array.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The record of a prepared query, found under its Tag; null without one.
TTblObject* Tbl_Object_Of(const TDRXQVQuery& query)
{
    // The callers take null as nothing to record, so a query without a record still gets its
    // fields and formats.
    if (!Tbl_Obj_List || query.Tag == 0) return nullptr;
    return Tbl_Obj_List->Find(QString::number(query.Tag));
}

// A field of that name is on the query: a column of its statement or one declared for its next
// opening.
bool Has_Field(const TDRXQVQuery& query, const QStringList& sql_columns, const QString& name)
{
    if (sql_columns.contains(name, Qt::CaseInsensitive)) return true;
    // The column list is fixed before the walk and does not show fields declared since, so these
    // are searched separately. This keeps two rows with the same resulting name from declaring it
    // twice.
    for (const auto& def : query.Impl().calc_defs)
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The row of dm_Kind->QryKnFld being walked.
struct TField_Row {
    // A reference, so one TField_Row made before the walk reads whichever row the query stands on.
    TDRXQVQuery& q;
    QString Text(const QString& column) const { return q.FieldSTRByName(column).GetAsString(); }
    int Int(const QString& column) const { return q.FieldByName(column).AsInteger(); }
};

// The mask of a PICTURE: line n of the input-mask table for a positive integer n, else the
// text itself.
QString Mask_Of(const QString& picture)
{
    int line = 0;
    if (!Try_Str_To_Int(picture, line) || line < 1) return picture;
    QString mask;
    // A line number without a mask raises, which ends the whole walk.
    if (!Get_Str_Fld(Tbl_Input_Masks, line, u"MASK"_s, mask))
        throw EDrxError(u"Input mask "_s + QString::number(line) + u" not found"_s);
    return Trim_Right(mask);
}

// The fixed colour of a COLOR_FLD: the number after "&" (0 when it does not parse), else -1.
int Color_Num_Of(const QString& color_fld)
{
    // "&12" gives 12, "&x" gives 0 and a plain field name gives -1.
    if (!color_fld.startsWith(u'&')) return -1;
    return Str_To_Int_Def(color_fld.mid(1), 0);
}

// A colour rule for the field, once per field name.
void Add_Color_Rule(TDRXQVQuery& query, const QString& field_name, const QString& color_fld, int kind_id,
                    int color_num, int color_tbl)
{
    TTblObject* record = Tbl_Object_Of(query);
    // The first rule for a name wins; a later row or a further kind does not replace it.
    if (!record || record->Color_Lst.Index_Of(field_name) >= 0) return;
    auto rule = std::make_unique<TMyColor_Obj>();
    rule->Color_Fld = color_fld;
    rule->Color_Tbl = color_tbl;
    rule->Color_num = color_num;
    rule->Is_Boolean = Is_Boolean_Field(color_fld, kind_id);
    record->Color_Lst.Add(field_name, std::move(rule));
}

// The code-table lines of table select_id, opened.
std::unique_ptr<TDRXQVQuery> Open_Select_Lookup_Qry(int select_id, const QString& field_name)
{
    auto q = std::make_unique<TDRXQVQuery>();
    q->Name = u"QrySELECT_"_s + field_name + u'_' + QString::number(select_id);
    // select_id is an int, so its digits need no quoting.
    q->SQL.SetText(u"select * from ZUVALUES where ZUVALUES.TABLEID="_s + QString::number(select_id));
    q->Open();
    return q;
}

// The stored lookup statement with its parameters, on database db_number, opened (the fields
// of a query are its columns once open).
std::unique_ptr<TDRXQVQuery> Open_Sql_Lookup_Qry(int db_number, const QString& sql, const QString& field_name,
                                                 const QVariantList& parameters)
{
    auto q = std::make_unique<TDRXQVQuery>();
    q->Name = u"QryZuLookup_"_s + field_name;
    q->SetDatabaseNumber(db_number);
    q->SQL.SetText(Expand_Sql_Vars(sql, parameters));
    // Checked after the expansion, so the check sees the text that will run, and before the Open,
    // so a refused statement does not reach the database.
    Check_Read_Only_Sql(*q, q->Name);
    q->Open();
    return q;
}

// Matches the field's value against LINEID and shows the DESCRIPTION found. The opened lookup
// query is handed over to the main query by unique_ptr.
void Add_Select_Lookup_Field(const TField_Row& row, const QString& name, TDRXQVQuery& query)
{
    const QString fn = row.Text(u"FIELDNAME"_s);
    query.Add_Lookup_Field(name, TField_Class::Text, row.Int(u"SELECTSIZE"_s), fn,
                           Open_Select_Lookup_Qry(row.Int(u"SELECTID"_s), fn), u"LINEID"_s, u"DESCRIPTION"_s);
}

// Like the code-table lookup, but the definition row supplies the statement, its key column and
// its result column.
void Add_Sql_Lookup_Field(int db_number, const TField_Row& row, const QString& name, TDRXQVQuery& query,
                          const QVariantList& parameters)
{
    const QString fn = row.Text(u"FIELDNAME"_s);
    query.Add_Lookup_Field(name, TField_Class::Text, row.Int(u"SELECTSIZE"_s), fn,
                           Open_Sql_Lookup_Qry(db_number, row.Text(u"LOOKUP_SQL_1"_s), fn, parameters),
                           row.Text(u"LOOKUPBYFIELD"_s), row.Text(u"LOOKUPRESULTBYFIELD"_s));
}

// The display formats of a field the SQL returns.
void Apply_Real_Field_Format(TDRXQVQuery& query, const QString& fn, int type, const QString& mask)
{
    // A mask takes precedence over the process's date and time formats further down, and a type
    // not listed here ignores it. Types 1 and 2 use the mask for editing as well as for display.
    if (!mask.isEmpty()) {
        switch (type) {
        case 1:
            Set_Display_Format(query, fn, mask);
            Set_Edit_Format(query, fn, mask);
            break;
        case 2:
            // A lone "$" is a switch to currency display, not a pattern.
            if (mask.trimmed() == u"$"_s) {
                Set_Currency(query, fn, true);
            } else {
                Set_Display_Format(query, fn, mask);
                Set_Edit_Format(query, fn, mask);
            }
            break;
        case 3:
        case 10:
        case 11: Set_Display_Format(query, fn, mask); break;
        default: break;
        }
        return;
    }
    switch (type) {
    case 3: Set_Display_Format(query, fn, Format_Settings().ShortDateFormat); break;
    case 11: Set_Display_Format(query, fn, Format_Settings().ShortTimeFormat); break;
    case 10: Set_Display_Format(query, fn, QString()); break;
    default: break;
    }
}

// The dynamic name of a field-definition row; empty for types without one.
QString Dynamic_Name(const TField_Row& row, int type)
{
    const QString fn = row.Text(u"FIELDNAME"_s);
    const auto x = [](const QString& part) { return u"_X_"_s + part; };
    // The settings are part of the name, so rows on one field with different settings stay
    // distinct. Type 7 on CITY gives "SELECT_CITY"; type 13 on PAID with the values Y and N gives
    // "XRadio_T_Y_F_N_N_PAID".
    switch (type) {
    case 7: return u"SELECT_"_s + fn;
    case 9: return u"XChecked"_s + fn;
    case 13:
        return u"XRadio_T_"_s + row.Text(u"TRUEVALUE"_s) + u"_F_"_s + row.Text(u"FALSEVALUE"_s) + u"_N_"_s + fn;
    case 24: return u"ZULookUp_"_s + fn;
    case 25: return u"DBSELECT_"_s + fn;
    case 26:
        return u"TrlrSelect"_s + x(row.Text(u"LOOKUPRESULTBYFIELD"_s)) + x(QString::number(row.Int(u"SELECTID"_s)))
               + x(row.Text(u"LOOKUPBYFIELD"_s));
    case 999: return u"Disp_999_"_s + fn;
    default: break;
    }
    return Calc_Family_Field_Name({.FIELDTYPEID = type,
                                   .FIELDNAME = fn,
                                   .ZUDATA_FROM = row.Int(u"ZUDATA_FROM"_s),
                                   .SELECTFIELDNAME = row.Text(u"SELECTFIELDNAME"_s),
                                   .LOOKUPBYFIELD = row.Text(u"LOOKUPBYFIELD"_s),
                                   .LOOKUPRESULTBYFIELD = row.Text(u"LOOKUPRESULTBYFIELD"_s)});
}

// The translation of a calculated field's name, when its key is new.
void Add_Calc_Translation(const TDRXQVQuery& query, const TField_Row& row, int type, const QString& name)
{
    const TTblObject* record = Tbl_Object_Of(query);
    if (!Calc_Fld_Trn_List || !record) return;
    // Field PRICE of table 12 has the key "12PRICE". The list is shared between queries, so the
    // table id keeps equal field names of different tables apart, and a repeated preparation finds
    // its key and adds nothing.
    const QString key = QString::number(record->Tbl_Id) + row.Text(u"FIELDNAME"_s);
    if (Calc_Fld_Trn_List->Index_Of(key) >= 0) return;
    auto entry = std::make_unique<TMyTrn_Calc_Fld_Obj>();
    entry->Calc_Name = name;
    const TField_Family family = Field_Family(type);
    // These two families keep their statement with the translation; for the others Lookup_Sql_1
    // stays unset.
    if (family == TField_Family::Calc_Second || family == TField_Family::Calc_Price)
        entry->Lookup_Sql_1 = row.Text(u"LOOKUP_SQL_1"_s);
    Calc_Fld_Trn_List->Add(key, std::move(entry));
}

void Add_Db_Select(const TDRXQVQuery& query, const TField_Row& row, const QString& name)
{
    TTblObject* record = Tbl_Object_Of(query);
    // Upper-cased on storing, so whoever looks a selection up must upper-case the field name too.
    const QString key = name.toUpper();
    if (!record || record->DbSelect_Lst.Index_Of(key) >= 0) return;
    auto sel = std::make_unique<TDbSelectField_Obj>();
    sel->DbNumber = row.Int(u"SELECTID"_s);
    // Expanded with an empty list: the parameters of the main query do not reach this statement,
    // unlike the type 24 lookup. LOOKUP_SQL_2 below is kept as stored.
    sel->SqlText = Expand_Sql_Vars(row.Text(u"LOOKUP_SQL_1"_s), {});
    sel->Loc_sql = row.Text(u"LOOKUP_SQL_2"_s);
    sel->Code_FName = row.Text(u"LOOKUPBYFIELD"_s);
    sel->Desc_fName = row.Text(u"LOOKUPRESULTBYFIELD"_s);
    sel->Str_Code = row.Text(u"LOOKUP_STR_CODE"_s) == u"T"_s;
    record->DbSelect_Lst.Add(key, std::move(sel));
}

// The dynamic field of one row; true when a field was declared.
bool Add_Dynamic_Field(const TField_Row& row, int type, int kind_id, TDRXQVQuery& query,
                       const QStringList& sql_columns, const QVariantList& parameters, const QString& mask)
{
    // An empty name means the type has no dynamic field, so a plain column's row ends here without
    // closing the query.
    const QString name = Dynamic_Name(row, type);
    if (name.isEmpty()) return false;
    const QString color_fld = row.Text(u"COLOR_FLD"_s);
    const int color_tbl_raw = row.Int(u"COLOR_TBL"_s);
    // The sign of COLOR_TBL is a flag and the amount is the table: -4 and 4 both mean table 4, but
    // only -4 lets the lookup types 7, 24 and 25 have a rule.
    const int color_tbl = color_tbl_raw < 0 ? -color_tbl_raw : color_tbl_raw;
    const int color_num = Color_Num_Of(color_fld);
    const bool has_color = !color_fld.isEmpty() && color_tbl != 0;
    const auto rule = [&] { Add_Color_Rule(query, name, color_fld, kind_id, color_num, color_tbl); };

    const TField_Family family = Field_Family(type);
    // Ahead of the test for an existing field, so these two families get their rule even when the
    // query already has the field. The rules further down are added just for a field that passes
    // that test.
    if ((family == TField_Family::Calc_Lookup || family == TField_Family::Calc_Price) && has_color) rule();
    if (Has_Field(query, sql_columns, name)) return false;
    // Declared fields take effect at the next opening.
    query.Close();

    const int select_size = row.Int(u"SELECTSIZE"_s);
    QString field;
    switch (type) {
    case 7: Add_Select_Lookup_Field(row, name, query); break;
    case 24: Add_Sql_Lookup_Field(row.Int(u"SELECTID"_s), row, name, query, parameters); break;
    case 9: Add_Calc_Str_Field(name, field, query, 1); break;
    case 13:
    case 25:
    case 26: Add_Calc_Str_Field(name, field, query, 50); break;
    // The field is as wide as its label text is long.
    case 999: Add_Calc_Str_Field(name, field, query, static_cast<int>(row.Text(u"FIELDDISPLAYLABEL"_s).size())); break;
    default: Add_Calc_Field(name, query, select_size, mask, Calc_Value_Type(type)); break;
    }
    // The raw value is tested because color_tbl has lost its sign.
    if ((type == 7 || type == 24 || type == 25) && has_color && color_tbl_raw < 0) rule();
    if ((type == 9 || family == TField_Family::Calc_Table || family == TField_Family::Calc_Second) && has_color)
        rule();
    if (type == 25) Add_Db_Select(query, row, name);
    // A value type without a field class (code 105: value type 5) declares no field, and a name
    // that names no field is not a translation.
    const bool declared = Has_Field(query, {}, name);
    // The translation is what lets a COLOR_FLD that names this field be turned into its dynamic
    // name at the end of Add_Dyn_Fields.
    if (Is_Calculated_Type(type) && declared) Add_Calc_Translation(query, row, type, name);
    return declared;
}

}  // namespace

// Depends on nothing but its arguments, so equal definition values give the same name wherever it
// is built. A Calc_Table row with FIELDNAME ITEM, ZUDATA_FROM 2 and SELECTFIELDNAME NAME gives
// "Calc_X_ITEM_X_2_X_NAME". Types outside the four families give an empty name.
QString Calc_Family_Field_Name(const TCalc_Name_Parts& p)
{
    const auto x = [](const QString& part) { return u"_X_"_s + part; };
    const QString from = QString::number(p.ZUDATA_FROM);
    switch (Field_Family(p.FIELDTYPEID)) {
    case TField_Family::Calc_Table: return u"Calc_X_"_s + p.FIELDNAME + x(from) + x(p.SELECTFIELDNAME);
    case TField_Family::Calc_Second: return u"Calc_200_"_s + p.FIELDNAME + x(from) + x(p.SELECTFIELDNAME);
    case TField_Family::Calc_Lookup:
        return u"Calc_300_"_s + p.FIELDNAME + x(from) + x(p.LOOKUPBYFIELD) + x(p.LOOKUPRESULTBYFIELD);
    // The type number stands where the other families have ZUDATA_FROM, so two price types on one
    // field get different names.
    case TField_Family::Calc_Price:
        return u"Calc_400_"_s + p.FIELDNAME + x(QString::number(p.FIELDTYPEID)) + x(p.LOOKUPBYFIELD)
               + x(p.LOOKUPRESULTBYFIELD);
    default: return QString();
    }
}

int Add_Dyn_Fields(int kind_id, TDRXQVQuery& query, const QVariantList& parameters)
{
    // The names are collected before the walk, which may close the query.
    return Add_Dyn_Fields(kind_id, query, parameters, query.FieldNames());
}

int Add_Dyn_Fields(int kind_id, TDRXQVQuery& query, const QVariantList& parameters, const QStringList& sql_columns)
{
    // Remembered now, because declaring a field closes the query during the walk.
    const bool was_open = query.Active();
    std::unique_ptr<Tdm_Kind> local_kind;
    // A shared module is used when there is one, and is left on kind_id at the end of its rows.
    // The local one must live to the end of the function, since defs refers into it.
    Tdm_Kind* km = dm_Kind;
    if (!km) {
        local_kind = std::make_unique<Tdm_Kind>();
        km = local_kind.get();
    }
    km->ExecQryKind(kind_id);
    TDRXQVQuery& defs = km->QryKnFld;
    const TField_Row row{defs};
    int count = 0;
    for (defs.First(); !defs.Eof(); defs.Next()) {
        const QString fn = row.Text(u"FIELDNAME"_s);
        const int type = row.Int(u"FIELDTYPEID"_s);
        const QString mask = Mask_Of(row.Text(u"PICTURE"_s));
        const QString color_fld = row.Text(u"COLOR_FLD"_s);
        const int color_tbl_raw = row.Int(u"COLOR_TBL"_s);
        const int color_tbl = color_tbl_raw < 0 ? -color_tbl_raw : color_tbl_raw;

        // A column of the statement gets its colour and format under its own name. The same row
        // may still declare a dynamic field below: a type 7 row on CITY can colour CITY and add
        // SELECT_CITY.
        if (sql_columns.contains(fn, Qt::CaseInsensitive)) {
            if (!color_fld.isEmpty() && color_tbl != 0)
                Add_Color_Rule(query, fn, color_fld, kind_id, Color_Num_Of(color_fld), color_tbl);
            Apply_Real_Field_Format(query, fn, type, mask);
        }
        // Counts newly declared fields, not rows; formats and colour rules do not add to it.
        if (Add_Dynamic_Field(row, type, kind_id, query, sql_columns, parameters, mask)) ++count;
    }

    // Done after the walk, because a colour field may be defined in a later row than the field it
    // colours, and its translation exists only once that row has been handled.
    if (TTblObject* record = Tbl_Object_Of(query)) {
        for (auto& entry : record->Color_Lst)
            if (entry.Object && !entry.Object->Color_Fld.isEmpty())
                entry.Object->Color_Fld = Translate_Calc_Field_Name(record->Tbl_Id, entry.Object->Color_Fld);
    }
    // Opening makes the declared fields take effect. A query that came in closed stays closed for
    // the caller to open, and one that no row closed is not read again.
    if (was_open && !query.Active()) query.Open();
    return count;
}

void Add_Tbl_Dyn_Fields(int table_id, TDRXQVQuery& query, const QVariantList& parameters)
{
    Add_Tbl_Dyn_Fields(table_id, query, parameters, query.FieldNames());
}

void Add_Tbl_Dyn_Fields(int table_id, TDRXQVQuery& query, const QVariantList& parameters,
                        const QStringList& sql_columns)
{
    // Table 12 is tried as kind -12. The object type's kinds follow when that declares no new
    // field; formats and colour rules it has set remain.
    if (Add_Dyn_Fields(-table_id, query, parameters, sql_columns) > 0) return;

    // The object type from the positioned dictionary queries, else from the definition itself.
    int object_type = 0;
    // The positioned row is used only when it belongs to this very table; otherwise the type is
    // read afresh, and it stays 0 when the table has no definition.
    if (Dm_Values && Dm_Values->QryTblDef.Active() && !Dm_Values->QryTblDef.IsEmpty()
        && Dm_Values->QryTblDef.FieldByName(u"TABLEID"_s).AsInteger() == table_id) {
        object_type = Dm_Values->QryTblDef.FieldByName(u"OBJECTTYPE"_s).AsInteger();
    } else {
        TDRXQVQuery q;
        q.SQL.SetText(u"select OBJECTTYPE from ZUTBLDEF where TABLEID="_s + QString::number(table_id));
        q.Open();
        if (!q.IsEmpty()) object_type = q.FieldByName(u"OBJECTTYPE"_s).AsInteger();
    }

    TDRXQVQuery own_obj_def;
    // Points at the shared rows or at the local query, so the walk below is the same for both.
    TDRXQVQuery* obj_def = &own_obj_def;
    if (Dm_Values) {
        Dm_Values->ExecQryObjDef(object_type);
        obj_def = &Dm_Values->QryObjDef;
    } else {
        own_obj_def.SQL.SetText(u"select * from ZU_OBJ_INPUT_DEF where OBJECT_TYPE_9001="_s + QString::number(object_type)
                                + u" Order by OBJECT_TYPE_9001,MAIN_CODE,DATA_TYPE "_s);
        own_obj_def.Open();
    }
    // The kinds first: the walk below reopens the kind module, not these rows.
    std::vector<int> kinds;
    for (obj_def->First(); !obj_def->Eof(); obj_def->Next()) {
        const int main_code = obj_def->FieldByName(u"MAIN_CODE"_s).AsInteger();
        // Main code 1 takes the grid kind and 2 the detail kind; rows with another code, such as
        // 0, add nothing.
        if (main_code == 1) kinds.push_back(obj_def->FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger());
        else if (main_code == 2) kinds.push_back(obj_def->FieldByName(u"DATA_INPUT_DEF_CODE_D"_s).AsInteger());
    }
    // Each kind gets the same sql_columns, so a field declared by an earlier kind is not taken for
    // a column of the statement. A query that was open is open again after each kind.
    for (int kind : kinds) Add_Dyn_Fields(kind, query, parameters, sql_columns);
}
