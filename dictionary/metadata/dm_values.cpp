#include "dm_values.h"

#include "field_types.h"

#include "foundation/db/main_db_object.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/lookups.h"
#include "foundation/params/packed_data.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

TDm_Values* Dm_Values = nullptr;

namespace {

void Reopen(TDRXQVQuery& q, const QStringList& lines)
{
    q.Close();
    q.SQL.Clear();
    for (const QString& line : lines) q.SQL.Add(line);
    q.Open();
}

// A date packed as a day number, in the short date format; a text that is no number raises.
QString Packed_Date_Text(const QString& value)
{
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
    try {
        TField* f = data_set.FindField(name);
        if (!f) return;
        f->SetAsString(compute());
    } catch (const std::exception&) {
        // The row is shown without the description.
    }
}

}  // namespace

TDm_Values::TDm_Values(QObject* owner) : QObject(owner)
{
    QryValues.Name = u"QryValues"_s;
    QryValues.SQL.Add(u"select * from ZUVALUES"_s);
    QryValues.SQL.Add(u"order by LINEID"_s);
    QryValues.OnCalcFields = [this](TDRXQVQuery& q) { QryValuesCalcFields(q); };

    QryTblDef.Name = u"QryTblDef"_s;
    QryTblDef.SQL.Add(u"select *  from ZUTBLDEF"_s);
    QryTblDef.SQL.Add(u"Order by TABLEDESCRIPTION"_s);

    QryObjDef.Name = u"QryObjDef"_s;
    QryObjDef.SQL.Add(u"select * from ZU_OBJ_INPUT_DEF"_s);
    QryObjDef.SQL.Add(u"Order by OBJECT_TYPE_9001,MAIN_CODE,DATA_TYPE"_s);

    TblValues.Name = u"TblValues"_s;
    TblValues.SQL.Add(u"SELECT TABLEID ,LINEID ,DESCRIPTION ,DATA  FROM ZUVALUES"_s);

    Dm_ValuesCreate();
}

TDm_Values::~TDm_Values()
{
    if (Dm_Values == this) Dm_Values = nullptr;
    Dm_ValuesDestroy();
}

void TDm_Values::Dm_ValuesCreate()
{
    if (Main_Db_Object && Main_Db_Object->Connections_are_open) TblValues.Open();
}

void TDm_Values::Dm_ValuesDestroy()
{
    QryValues.OnCalcFields = nullptr;
    QryValues.Close();
}

void TDm_Values::Filter_Queries(int table_id)
{
    const QString id = QString::number(table_id);
    // An empty result has no current definition, so no id matches it (0 neither).
    const bool current = QryTblDef.Active() && !QryTblDef.IsEmpty()
                         && QryTblDef.FieldByName(u"TABLEID"_s).AsInteger() == table_id;
    if (!current) {
        Reopen(QryValues, {u"select * from ZUVALUES where TABLEID = "_s + id});
        Reopen(QryTblDef, {u"select * from ZUTBLDEF where TABLEID="_s + id});
    }
    const QString object_type = QString::number(QryTblDef.FieldByName(u"OBJECTTYPE"_s).AsInteger());
    Reopen(QryObjDef, {u"select * from ZU_OBJ_INPUT_DEF  where OBJECT_TYPE_9001="_s + object_type
                       + u" Order by MAIN_CODE,DATA_TYPE "_s});
}

bool TDm_Values::FindValuesRecordBySql(int table_id, int line_id, const QString&, const QString&)
{
    TDRXQVQuery q;
    q.Name = u"FindValuesRecordBySql"_s;
    q.SQL.Add(u"Select * from ZUVALUES"_s);
    q.SQL.Add(u"where TABLEID="_s + QString::number(table_id));
    q.SQL.Add(u"And LINEID="_s + QString::number(line_id));
    q.Open();
    const bool found = !q.IsEmpty();
    q.Close();
    return found;
}

bool TDm_Values::FindValuesRecord(int table_id, int line_id, const QString& description, const QString& data)
{
    TblValues.Close();
    TblValues.Open();
    TLocate_Options options;
    options.Partial_Key = true;
    if (TblValues.Locate(u"TABLEID;LINEID;DESCRIPTION;DATA"_s, {table_id, line_id, description, data}, options))
        return true;
    Show_Or_Log_Msg(Translate(u"Locate Failed ,The Record Was Changed By Another User..."_s));
    return false;
}

void TDm_Values::ExecQryTblDef(int user_id)
{
    // The fields come from the result, so the joined columns of both tables are there.
    Reopen(QryTblDef, {u"Select * From ZUTBLDEF,ZUUSERMENU"_s, u"Where ZUUSERMENU.USERID="_s + QString::number(user_id),
                       u"And ZUTBLDEF.TABLEID=ZUUSERMENU.TABLEID"_s, u"Order By TABLEDESCRIPTION"_s});
}

void TDm_Values::ExecQryTblDef_ToDesign(int table_id)
{
    QryTblDef.Close();
    QryTblDef.SQL.Clear();
    QryTblDef.SQL.Add(u"Select * From ZUTBLDEF"_s);
    QryTblDef.SQL.Add(u" Where TABLEID = "_s + QString::number(table_id));
    QryTblDef.SetFiltered(false);
    QryTblDef.Open();
}

void TDm_Values::ExecQryValues(int table_id)
{
    TblValues.Close();
    TblValues.Open();
    Reopen(QryValues, {u"select * from ZUVALUES where TABLEID = "_s + QString::number(table_id),
                       u"ORDER BY TABLEID,LINEID"_s});
}

void TDm_Values::ExecQryObjDef(int object_type)
{
    Reopen(QryObjDef, {u"select * from ZU_OBJ_INPUT_DEF where OBJECT_TYPE_9001="_s + QString::number(object_type)
                       + u" Order by OBJECT_TYPE_9001,MAIN_CODE,DATA_TYPE "_s});
}

void TDm_Values::QryValuesCalcFields(TDRXQVQuery& data_set)
{
    if (!dm_Kind || !dm_Kind->QryKnFld.Active()) return;
    TDRXQVQuery& defs = dm_Kind->QryKnFld;
    const QString data = data_set.FieldByName(u"DATA"_s).AsString();
    const auto text = [&defs](const QString& name) { return defs.FieldSTRByName(name).GetAsString(); };
    const auto number = [&defs](const QString& name) { return defs.FieldByName(name).AsInteger(); };
    defs.First();
    for (int step = defs.RecordCount(); step > 0 && !defs.Eof(); --step, defs.Next()) {
        const QString name = text(u"FIELDNAME"_s);
        TField* field = data_set.FindField(name);
        if (!field) continue;
        const QString value = Get_Packed_Field(data, number(u"ZUDATA_FROM"_s), number(u"ZUDATA_SIZE"_s));
        const int type = number(u"FIELDTYPEID"_s);
        switch (type) {
        case Field_Type::Date: field->SetAsString(Packed_Date_Text(value)); break;
        case Field_Type::Check_Box: field->SetAsString(value == u"T"_s ? u"X"_s : QString()); break;
        case Field_Type::Yes_No_Choice:
            field->SetAsString(value == u"T"_s ? text(u"TRUEVALUE"_s) : text(u"FALSEVALUE"_s));
            break;
        default: field->SetAsString(value); break;
        }
        if (value.isEmpty()) continue;
        const QString code = Trim_Right(value);
        switch (type) {
        case Field_Type::Code_Table:
            Set_Companion(data_set, u"SELECT_"_s + name,
                          [&] { return Get_Values_Desc(number(u"SELECTID"_s), Str_To_Int_Def(code, 0)); });
            break;
        case Field_Type::Sql_Lookup:
            Set_Companion(data_set, u"ZULookUp_"_s + name, [&] {
                return Get_Lookup_Value(text(u"LOOKUP_SQL_1"_s), text(u"LOOKUPBYFIELD"_s),
                                        text(u"LOOKUPRESULTBYFIELD"_s), code);
            });
            break;
        case Field_Type::Db_Select:
            Set_Companion(data_set, u"DbSelect_"_s + name, [&] {
                return Get_DbSelect_Value(text(u"LOOKUP_SQL_1"_s) + u" "_s + text(u"LOOKUP_SQL_2"_s),
                                          text(u"LOOKUPBYFIELD"_s), text(u"LOOKUPRESULTBYFIELD"_s), code,
                                          text(u"LOOKUP_STR_CODE"_s) == u"T"_s);
            });
            break;
        default: break;
        }
    }
}
