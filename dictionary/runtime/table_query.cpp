#include "table_query.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/shared_lists.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/dyn_fields.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/db/read_only_sql.h"
#include "foundation/db/sql_literal.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/drx_error.h"

#include <QRegularExpression>

#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr int Qry_Error_Code = 170309;

int Record_Index(const QObject* query)
{
    if (!Tbl_Obj_List) return -1;
    for (int i = 0; i < Tbl_Obj_List->Count(); ++i) {
        const TTblObject* rec = Tbl_Obj_List->Object(i);
        if (rec && static_cast<const QObject*>(rec->DataCtrl_Obj.Qry) == query) return i;
    }
    return -1;
}

// A query freed without Clear_Tbl_Qry takes its record with it.
void Watch_Query(TDRXQVQuery& Qry)
{
    static const char* const watched = "qv_tbl_record_watched";
    if (Qry.property(watched).toBool()) return;
    Qry.setProperty(watched, true);
    QObject::connect(&Qry, &QObject::destroyed, [](QObject* gone) {
        const int i = Record_Index(gone);
        if (i >= 0) Tbl_Obj_List->Delete(i);
    });
}

// The query's record under its tag; null when the tag names none, or another query's (tags
// start again with every engine).
TTblObject* Own_Record(const TDRXQVQuery& Qry)
{
    if (!Tbl_Obj_List || Qry.Tag <= 0) return nullptr;
    TTblObject* rec = Tbl_Obj_List->Find(QString::number(Qry.Tag));
    return rec && rec->DataCtrl_Obj.Qry == &Qry ? rec : nullptr;
}

void New_Record(TDRXQVQuery& Qry, int TableId)
{
    ++Tbl_Tag_Counter;
    Qry.Tag = Tbl_Tag_Counter;
    auto rec = std::make_unique<TTblObject>();
    rec->Tbl_Id = TableId;
    rec->DataCtrl_Obj.Qry = &Qry;
    Tbl_Obj_List->Add(QString::number(Qry.Tag), std::move(rec));
    Watch_Query(Qry);
}

bool Is_Word_Char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

int No_Of_Tbl_Params(int TableId)
{
    TTbl_Sql_Info_Obj* entry = nullptr;
    if (Tbl_Sql_Info_List) {
        const auto it = Tbl_Sql_Info_List->find(TTbl_Sql_Info_Key{TableId, Current_User});
        if (it != Tbl_Sql_Info_List->end()) entry = it->second.get();
        // The count is the definition's, whichever user's entry holds it.
        for (const auto& [key, info] : *Tbl_Sql_Info_List) {
            if (key.table_id != TableId || !info) continue;
            if (!entry) entry = info.get();
            if (info->No_of_Params >= 0 && entry->No_of_Params < 0) entry->No_of_Params = info->No_of_Params;
        }
    }
    if (entry && entry->No_of_Params >= 0) return entry->No_of_Params;
    TDRXQVQuery q;
    q.SQL.SetText(u" Select count(TBP_TBL_NO) NO_OF_PARAMS from ZU_TBL_PARAM Where TBP_TBL_NO="_s
                  + QString::number(TableId));
    q.Open();
    const int count = q.IsEmpty() ? 0 : q.FieldByName(u"NO_OF_PARAMS"_s).AsInteger();
    if (entry) entry->No_of_Params = count;
    return count;
}

QString Repair_Where(const QString& text)
{
    // The words at the top level of the statement: outside quoted texts, comments and parentheses.
    const QString up = text.toUpper();
    const int n = static_cast<int>(up.size());
    int depth = 0;
    bool quoted = false;
    bool between = false;  // a BETWEEN waits for its AND
    int first_and = -1;
    for (int i = 0; i < n;) {
        const QChar c = up[i];
        if (quoted) {
            if (c == u'\'') quoted = false;
            ++i;
            continue;
        }
        if (c == u'\'') {
            quoted = true;
            ++i;
            continue;
        }
        // Comments hold no keywords.
        if (const int end = Sql_Comment_End(up, i); end > i) {
            i = end;
            continue;
        }
        if (c == u'(') {
            ++depth;
            ++i;
            continue;
        }
        if (c == u')') {
            if (depth > 0) --depth;
            ++i;
            continue;
        }
        if (!Is_Word_Char(c)) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && Is_Word_Char(up[end])) ++end;
        if (depth == 0) {
            const QStringView word = QStringView(up).mid(i, end - i);
            if (word == u"WHERE") return text;
            if (word == u"BETWEEN") {
                between = true;
            } else if (word == u"AND") {
                if (between) between = false;
                else if (first_and < 0) first_and = i;
            }
        }
        i = end;
    }
    if (first_and < 0) return text;
    return text.left(first_and) + u" where "_s + text.mid(first_and + 4);
}

bool BuildSqlTable(TDRXQVQuery& Qry, int TableId, bool Sql_Loaded, QVariantList& Params,
                   const QString& Extra_Condition)
{
    // The records live in the engine's list: no engine, no table query.
    if (!Tbl_Obj_List) return false;

    // 1. The record. A tag that names no record of this query is one of an earlier engine.
    const bool created = Qry.Tag == 0 || !Own_Record(Qry);
    if (created) New_Record(Qry, TableId);

    // 2. Closed, with the dictionary queries on the definition.
    Qry.Close();
    if (Dm_Values) Dm_Values->Filter_Queries(TableId);

    // 3. The definition's SQL.
    if (!Sql_Loaded && !Set_Tbl_Sql_To_Qry(TableId, Qry)) return false;

    // 4. Parameters.
    if (Qry.SQL.Text().contains(u"[&"_s)) {
        const int count = No_Of_Tbl_Params(TableId);
        const bool missing = count > 0 && Params.size() < count;
        if (missing && !Ask_Tbl_Params(Qry.GetDatabaseNumber(), TableId, Qry.SQL.Text(), Params)) {
            if (created) {
                Drop_Tbl_Object(Qry);
                --Tbl_Tag_Counter;
            }
            return false;
        }
    }

    // 5, 6. The text with the caller's condition.
    Qry.SQL.SetText(
        Repair_Where(Expand_Sql_Vars(Qry.SQL.Text(), Params) + Expand_Sql_Vars(Extra_Condition, QVariantList())));
    // Raised to the caller: in the server the error road below still hands the query on.
    Check_Read_Only_Sql(Qry, u"table "_s + QString::number(TableId));

    // 7. No fields of an earlier preparation stay.
    Free_Lookup_Fields(Qry);
    Qry.Clear_Declared_Fields();

    // 8. The columns, the dynamic fields and the handler.
    QString error;
    try {
        Qry.CommandTimeout = 0;
        // The statement's columns: the query stays closed until the caller opens it.
        const QStringList columns = Qry.Describe();
        Add_Tbl_Dyn_Fields(TableId, Qry, Params, columns);
        Qry.OnCalcFields = Ev_MyRealCalcFields.Code;
        Write_Log(QString::number(TableId) + u" (BuildSqlTable): "_s + Qry.SQL.Text(), u"DebugSQL"_s);
        return true;
    } catch (const std::exception& e) {
        error = Exception_Text(e);
    } catch (...) {
        error = u"Unknown exception"_s;
    }

    const QString id = QString::number(TableId);
    bool result = true;
    if (!In_Service_Mode) {
        if (Current_User == 0) {
            if (Current_Ui_Port().Confirm(
                    Translate(u"Data is Missing, Can Not Perform Query, Do You Want To View The Sql Syntax?"_s))) {
                Show_Or_Log_Msg(u"error on qry "_s + id + u':' + Qry.SQL.Text());
                Show_Or_Log_Msg(u"Message :"_s + error);
            }
        } else {
            Show_Or_Log_Msg(Translate(u"Data is Missing, Can Not Perform Query"_s));
        }
        result = false;
    }
    Write_Err_Log(Application_Title() + u": error on qry "_s + id + u':' + Qry.SQL.Text(), Qry_Error_Code);
    Write_Err_Log(u"Message :"_s + error, Qry_Error_Code);
    return result;
}

void Free_Lookup_Fields(TDRXQVQuery& Qry)
{
    Qry.Free_Lookup_Fields();
}

void Drop_Tbl_Object(TDRXQVQuery& Qry)
{
    if (Qry.Tag <= 0) return;
    // Only the query's own record: another query may hold the same tag in a later engine.
    if (TTblObject* rec = Own_Record(Qry)) {
        Free_List_Objects(rec->DbSelect_Lst);
        Free_List_Objects(rec->Color_Lst);
        Tbl_Obj_List->Delete(Tbl_Obj_List->Index_Of(QString::number(Qry.Tag)));
    }
    Qry.Tag = 0;
}

void Clear_Tbl_Qry(TDRXQVQuery& Qry)
{
    if (Qry.Active()) Qry.Close();
    Free_Lookup_Fields(Qry);
    Drop_Tbl_Object(Qry);
}

void Free_Tbl_Qry(std::unique_ptr<TDRXQVQuery>& Qry)
{
    if (!Qry) return;
    Qry->Close();
    Clear_Tbl_Qry(*Qry);
    Qry.reset();
}

bool Ask_Tbl_Params(int Db_id, int TableId, const QString& SqlText, QVariantList& Params)
{
    QVariantList result_vars;
    if (!Current_Ui_Port().Ask_Tbl_Params(
            {.TblDEfId = TableId, .Db_id = Db_id, .SqlText = SqlText, .start_vars = Params}, result_vars)) {
        Params.clear();
        return false;
    }
    Params = result_vars;
    return true;
}
