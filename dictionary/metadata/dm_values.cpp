/*
 * Runs the SQL behind the code-table lines, the table definitions and the input definitions of
 * object types. The constructor gives the four queries their first text and hooks the
 * calculated-field handler, but opens TblValues alone; the other three open when a filter or Exec
 * method replaces their text. Calculated fields of QryValues come from DATA through the field
 * definitions held by dm_Kind, so the right kind has to be loaded there before lines are read.
 */
#include "dm_values.h"

#include "dictionary/metadata/packed_calc_fields.h"

#include "foundation/db/main_db_object.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"

using namespace Qt::StringLiterals;

TDm_Values* Dm_Values = nullptr;

namespace {

void Reopen(TDRXQVQuery& q, const QStringList& lines)
{
    // The old result is closed before the text changes, and the list is emptied first because Add
    // only appends to what is there.
    q.Close();
    q.SQL.Clear();
    for (const QString& line : lines) q.SQL.Add(line);
    q.Open();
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
    // The pointer is cleared only when it still names this instance, so destroying an old module
    // after a new one was put in place leaves the new one reachable.
    if (Dm_Values == this) Dm_Values = nullptr;
    Dm_ValuesDestroy();
}

void TDm_Values::Dm_ValuesCreate()
{
    // With the connections closed TblValues simply stays closed; FindValuesRecord and
    // ExecQryValues open it themselves later.
    if (Main_Db_Object && Main_Db_Object->Connections_are_open) TblValues.Open();
}

void TDm_Values::Dm_ValuesDestroy()
{
    // The handler captures this module, so it is unhooked before the close and cannot run while
    // the module is being torn down.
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
    // Read after the branch above, so the object type belongs to the requested definition whether
    // it was just loaded or already current.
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
    // Closing and opening again rereads the rows, so the comparison below sees what other users
    // have stored since the last read.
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
    // A filter left from earlier use could hide the one row asked for, so it is switched off
    // before the open.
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
    // Without a loaded kind there are no definitions to unpack DATA by, and the calculated fields
    // are left unfilled.
    if (!dm_Kind) return;
    Calc_Packed_Fields(data_set, u"DATA"_s, dm_Kind->QryKnFld, Values_Companion_Name);
}
