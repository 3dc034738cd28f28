/*
 * Turns stored table definitions into runnable SQL and reads or writes small facts of the data
 * dictionary. Set_Tbl_Sql_To_Qry takes the assembled text from the shared cache, building the
 * entry from ZUVALUES and ZUTBLDEF on a user's first request, and then works the row filter and
 * macros into the caller's query, so the cached text stays as assembled. Dictionary reads and line
 * writes run on local queries that end with the call. The calculated-field helpers only declare
 * fields and must run before the dataset opens.
 */
#include "tbl_sql.h"

#include "foundation/db/display_format.h"

#include "dictionary/engine/shared_lists.h"
#include "dictionary/runtime/user_rights.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/row_security.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Of DATA only the first characters count; the rest is the packed-data end marker.
constexpr int Sql_Line_Length = 253;

// The text of the definition's lines: each cut, its "**" comment dropped, trimmed as the
// platform trims (blanks and control characters), between two blanks.
QString Assemble_Sql(TDRXQVQuery& q)
{
    QString text;
    for (q.First(); !q.Eof(); q.Next()) {
        // The cut comes before the comment search, so a "**" beyond character 253 is not seen. A
        // line "select a ** key" adds " select a ", and the blanks keep the last word of one line
        // apart from the first of the next.
        QString line = q.FieldSTRByName(u"DATA"_s).GetAsString().left(Sql_Line_Length);
        const qsizetype comment = line.indexOf(u"**"_s);
        if (comment >= 0) line.truncate(comment);
        text += u' ' + Trim_Both(line) + u' ';
    }
    return text;
}

// The text is assembled before the group check and wiped when the check fails, so a refused user
// gets an entry with empty text on database 0. A missing ZUTBLDEF row is checked as group 0.
std::unique_ptr<TTbl_Sql_Info_Obj> Build_Tbl_Sql_Info(int table_id)
{
    auto info = std::make_unique<TTbl_Sql_Info_Obj>();
    info->Tableid = table_id;
    info->No_of_Params = -1;
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZUVALUES WHERE TABLEID="_s + QString::number(table_id) + u" Order By LINEID"_s);
    q.Open();
    info->SqlText = Assemble_Sql(q);
    q.Close();
    q.SQL.SetText(u"Select * from ZUTBLDEF WHERE  TABLEID="_s + QString::number(table_id));
    q.Open();
    const bool found = !q.IsEmpty();
    if (Check_User_Group(found ? q.FieldByName(u"TBD_RT_VIEW_GRP"_s).AsInteger() : 0)) {
        info->Db_Id = found ? q.FieldByName(u"KINDID"_s).AsInteger() : 0;
    } else {
        info->Db_Id = 0;
        info->SqlText.clear();
    }
    return info;
}

// The row filter in place of the marker, by the current user's entry for the profile.
void Apply_Row_Security(TDRXQVQuery& qry)
{
    const QString name = QString::number(qry.Security_profile);
    // Entries read "profile=value" and the first match wins. For profile 7, "7 = 3" passes 3 with
    // the flag true, "7=*" passes 0 with the flag false, and a value that is no number counts as
    // 0. Entries without "=" are skipped; with no match the call below the loop passes no values.
    if (Row_Security_List) {
        for (int i = 0; i < Row_Security_List->Count(); ++i) {
            const QString& entry = Row_Security_List->Text(i);
            const qsizetype eq = entry.indexOf(u'=');
            if (eq < 0 || entry.left(eq).trimmed() != name) continue;
            const TRow_Security_Values* v = Row_Security_List->Object(i);
            const QStringList* allowed = v ? &v->Values : nullptr;
            const QString value = entry.mid(eq + 1).trimmed();
            if (value == u"*"_s) qry.set_security_sql(allowed, 0, false);
            else qry.set_security_sql(allowed, Str_To_Int_Def(value, 0), true);
            return;
        }
    }
    qry.set_security_sql(nullptr, 0, false);
}

// Both line writers call this before ExecSQL, so text that is no integer raises while the table is
// still untouched.
int Line_Id_Of(const QString& text)
{
    int id = 0;
    if (!Try_Str_To_Int(text, id)) throw EDrxError(u"'"_s + text + u"' is not a valid integer value"_s);
    return id;
}

}  // namespace

bool Set_Tbl_Sql_To_Qry(int TableId, TDRXQVQuery& Qry)
{
    Qry.Close();
    Qry.SQL.Clear();
    if (!Tbl_Sql_Info_List) return false;

    // The view group decides per user, so the entry is the user's.
    const TTbl_Sql_Info_Key key{TableId, Current_User};
    auto it = Tbl_Sql_Info_List->find(key);
    // The entry is built before it is inserted, so an error while reading leaves no half-made
    // entry and the next call tries again. An empty text is cached like any other, which spares a
    // refused user's later calls the two reads.
    if (it == Tbl_Sql_Info_List->end()) it = Tbl_Sql_Info_List->emplace(key, Build_Tbl_Sql_Info(TableId)).first;
    const TTbl_Sql_Info_Obj& info = *it->second;

    try {
        // A number that names no database leaves the query where it is; it belongs on the main one.
        Qry.SetDatabaseNumber(0);
        Qry.SetDatabaseNumber(info.Db_Id);
        Qry.SQL.SetText(info.SqlText);
        // Catches definitions without lines and texts wiped by the view-group check as well as
        // fragments: " ab " trims to 2 characters and is refused.
        if (Qry.SQL.Text().trimmed().size() < 5) {
            Qry.SQL.Clear();
            return false;
        }
        if (Qry.Find_security()) Apply_Row_Security(Qry);
        // Runs after the row filter, on the query's text as that step left it.
        Qry.SQL.SetText(Expand_Sql_Macros(Qry.SQL.Text()));
        return true;
    } catch (...) {
        // The first message shows the cached text, the second the text as it stood at the failure;
        // comparing them shows how far the loading got.
        Show_Or_Log_Msg(u"error:"_s + Qry.Name + u':' + info.SqlText);
        Show_Or_Log_Msg(u"error:"_s + Qry.Name + u':' + Qry.SQL.Text());
        return false;
    }
}

QString Translate_Calc_Field_Name(int TableId, const QString& FieldName)
{
    if (!Calc_Fld_Trn_List) return FieldName;
    // Table 12 with field PRICE is looked up as "12PRICE", with no separator.
    const TMyTrn_Calc_Fld_Obj* entry = Calc_Fld_Trn_List->Find(QString::number(TableId) + FieldName);
    return entry ? entry->Calc_Name : FieldName;
}

bool Is_Boolean_Field(const QString& FieldName, int KindId)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZUKNFLDDEF WHERE KINDID="_s + QString::number(KindId) + u" AND FIELDNAME=:FIELDNAME"_s);
    // The name goes in as a parameter, so a quote in it cannot break the statement.
    q.ParamByName(u"FIELDNAME"_s).SetAsString(FieldName);
    q.Open();
    if (q.IsEmpty()) return false;
    const int type = q.FieldByName(u"FIELDTYPEID"_s).AsInteger();
    return type == 8 || type == 9 || type == 13;
}

QString Get_Tbl_Lang_Direction(int TableId)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * From ZUTBLDEF Where TABLEID="_s + QString::number(TableId));
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldSTRByName(u"LANG_DIRECTION"_s).GetAsString();
}

int Get_Tbl_Refresh_Rate(int TableId)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * from ZUTBLDEF Where TABLEID="_s + QString::number(TableId));
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(u"TBL_REFRESH_RATE"_s).AsInteger();
}

bool Is_Hebrew_Tran_File()
{
    const QString path = Get_Ini(u"General"_s, u"TranFile"_s);
    qsizetype cut = -1;
    // The last separator of any kind ends the path: in "C:\lang\heb.txt" it is at index 7, leaving
    // "heb.txt". Without a separator cut stays -1 and the whole string is the name; an empty
    // setting gives false.
    for (QChar sep : {u'\\', u':', u'/'}) cut = std::max(cut, path.lastIndexOf(sep));
    const QString name = path.mid(cut + 1);
    return name.startsWith(u'H', Qt::CaseInsensitive);
}

void Insert_Values_Line(int TableId, const QString& LineIdText, const QString& Description, const QString& Data)
{
    TDRXQVQuery q;
    q.SQL.Add(u"Insert Into ZUVALUES"_s);
    q.SQL.Add(u"(TABLEID,LINEID,DESCRIPTION,DATA)"_s);
    q.SQL.Add(u"Values(:TABLEID,:LINEID,:DESCRIPTION,:DATA)"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(TableId);
    q.ParamByName(u"LINEID"_s).SetAsInteger(Line_Id_Of(LineIdText));
    q.ParamByName(u"DESCRIPTION"_s).SetAsString(Description);
    q.ParamByName(u"DATA"_s).SetAsString(Data);
    q.ExecSQL();
}

void Update_Values_Line(int TableId, int OldLineId, const QString& LineIdText, const QString& Description,
                        const QString& Data)
{
    TDRXQVQuery q;
    // The old number selects the line and the new one is stored, so one statement can edit and
    // renumber it.
    q.SQL.SetText(u"Update ZUVALUES Set DATA=:NEW_DATA, DESCRIPTION=:NEW_DESC, LINEID=:NEW_LINEID"
                  u" Where (TABLEID="_s + QString::number(TableId) + u") And (LINEID="_s +
                  QString::number(OldLineId) + u')');
    q.ParamByName(u"NEW_DATA"_s).SetAsString(Data);
    q.ParamByName(u"NEW_DESC"_s).SetAsString(Description);
    q.ParamByName(u"NEW_LINEID"_s).SetAsInteger(Line_Id_Of(LineIdText));
    q.ExecSQL();
}

void Delete_Values_Line(int TableId, int LineId)
{
    TDRXQVQuery q;
    q.SQL.Add(u"Delete From ZUVALUES"_s);
    q.SQL.Add(u"Where (TABLEID="_s + QString::number(TableId) + u") "_s);
    q.SQL.Add(u"And (LINEID="_s + QString::number(LineId) + u") "_s);
    q.ExecSQL();
}

void Add_Calc_Field(const QString& FieldName, TDRXQVQuery& DataSet, int Size, const QString& Format, int ValueType)
{
    TField_Class cls;
    int size = 0;
    bool formatted = false;
    TDate_Time_Kind kind = TDate_Time_Kind::Date_Time;
    // Types 3, 10 and 11 differ only in the kind, 10 keeping the Date_Time default. Numeric types
    // leave size 0 and ignore the caller's Size. An unknown type returns before cls is read.
    switch (ValueType) {
    case 1: cls = TField_Class::Integer; formatted = true; break;
    case 2: cls = TField_Class::Float; formatted = true; break;
    case 3: cls = TField_Class::DateTime; size = Size; kind = TDate_Time_Kind::Date; break;
    case 10: cls = TField_Class::DateTime; size = Size; break;
    case 11: cls = TField_Class::DateTime; size = Size; kind = TDate_Time_Kind::Time; break;
    case 4: cls = TField_Class::Text; size = Size; break;
    default: return;
    }
    QString name = FieldName;
    while (name.endsWith(u' ')) name.chop(1);
    QString label;
    // The label stays empty when the kind's field query is closed or has no rows; the caller must
    // have placed it on the right field.
    if (dm_Kind && dm_Kind->QryKnFld.Active() && !dm_Kind->QryKnFld.IsEmpty())
        label = dm_Kind->QryKnFld.FieldSTRByName(u"FIELDDISPLAYLABEL"_s).GetAsString();
    DataSet.Add_Calculated_Field(name, cls, size, kind);
    Set_Calc_Field_Label(DataSet, name, label);
    // Format is dropped for dates and text.
    if (formatted) Set_Calc_Field_Format(DataSet, name, Format);
}

void Add_Calc_Str_Field(const QString& FieldName, QString& Field, TDRXQVQuery& DataSet, int Size)
{
    // Type 4 makes it a text field. Field is then cut of trailing blanks just as the declared name
    // was, so the two agree.
    Add_Calc_Field(FieldName, DataSet, Size, QString(), 4);
    Field = FieldName;
    while (Field.endsWith(u' ')) Field.chop(1);
}
