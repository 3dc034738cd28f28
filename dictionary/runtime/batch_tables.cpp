/*
 * Runs table definitions for their effect. Exec_Batch_Tbl and Exec_Batch_For_Rows both reach
 * Run_Sub_Defs, which builds parameters from the current row and calls Run_Batch_Tbl, which may in
 * turn start a further batch. One parameter list and one chain are passed by reference through the
 * whole run; the chain turns a cycle into an exception.
 */
#include "batch_tables.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/runtime/definition_chain.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The sub-definition rows of a "BATCH" definition. The kind is the negated id, bound: glued
// after the minus a negative id would start a comment.
void Open_Sub_Defs(TDRXQVQuery& subs, int table_id, bool in_field_order)
{
    subs.SQL.SetText(u"Select * from ZUKNFLDDEF WHERE KINDID=:KINDID And ((FIELDTYPEID=999) Or (FIELDTYPEID=1000))"_s
                     + (in_field_order ? u" order by FIELDID"_s : QString()));
    // Table 12 has its rows under kind -12. Widening before the minus keeps the lowest int from
    // overflowing.
    subs.ParamByName(u"KINDID"_s).SetAsLargeInt(-static_cast<qint64>(table_id));
    subs.Open();
}

void Run_Batch_Tbl(int table_id, QVariantList& params, TDefinition_Chain& chain);

// Each sub-definition for the current row of rows, with its parameters built from that row.
void Run_Sub_Defs(TDRXQVQuery& subs, int table_id, TDRXQVQuery& rows, QVariantList& params, TDefinition_Chain& chain)
{
    // The same open query is walked again for each driving row, hence the First.
    for (subs.First(); !subs.Eof(); subs.Next()) {
        // The list is rebuilt for each sub-definition, so what a nested batch left in it does not
        // reach the next one.
        Build_Vars_Array(subs.FieldByName(u"LOOKUP_SQL_1"_s).AsString(), table_id, rows, params);
        Run_Batch_Tbl(subs.FieldByName(u"SELECTID"_s).AsInteger(), params, chain);
    }
}

void Run_Batch_Tbl(int table_id, QVariantList& params, TDefinition_Chain& chain)
{
    // Leaves the chain on each return and on an exception, so a definition may run again later,
    // just not inside itself.
    const TDefinition_Chain_Entry entry(chain, table_id);

    QString type;
    int db_id = 0;
    {
        TDRXQVQuery def;
        def.SQL.SetText(u"Select * from ZUTBLDEF WHERE TABLEID=:TABLEID"_s);
        def.ParamByName(u"TABLEID"_s).SetAsInteger(table_id);
        def.Open();
        // An unknown id is passed over without an error.
        if (def.IsEmpty()) return;
        type = def.FieldSTRByName(u"TABLETYPE"_s).GetAsString().toUpper();
        db_id = def.FieldByName(u"KINDID"_s).AsInteger();
    }

    if (type == u"EXEC SQL"_s) {
        Exec_Tbl_Sql(db_id, table_id, params);
    } else if (type == u"BATCH"_s) {
        TDRXQVQuery driving;
        driving.SetDatabaseNumber(db_id);
        // A cancelled question or a missing statement ends this batch before a sub-definition
        // runs.
        if (!Prepare_Tbl_Sql(driving, table_id, params)) return;
        driving.Open();
        TDRXQVQuery subs;
        Open_Sub_Defs(subs, table_id, true);
        const int rows = driving.RecordCount();
        driving.First();
        for (int row = 0; row < rows; ++row) {
            Run_Sub_Defs(subs, table_id, driving, params, chain);
            if (!driving.Eof()) driving.Next();
        }
    }
}

}  // namespace

bool Prepare_Tbl_Sql(TDRXQVQuery& Qry, int TableId, const QVariantList& Params)
{
    // Answers to the question go into this copy, so the caller's list stays as it was.
    QVariantList vars = Params;
    if (!Set_Tbl_Sql_To_Qry(TableId, Qry)) return false;
    const QString text = Qry.SQL.Text();
    // "[&0]" with an empty list asks; one given element is enough to suppress the question.
    if (text.contains(u"[&"_s) && vars.isEmpty()
        && !Ask_Tbl_Params(Qry.GetDatabaseNumber(), TableId, text, vars))
        return false;
    Qry.SQL.SetText(Expand_Sql_Vars(text, vars));
    return true;
}

void Exec_Tbl_Sql(int Db_Id, int TableId, const QVariantList& Params)
{
    TDRXQVQuery q;
    q.SetDatabaseNumber(Db_Id);
    if (Prepare_Tbl_Sql(q, TableId, Params)) q.ExecSQL();
}

void Exec_Batch_Tbl(int TableId, QVariantList& Params)
{
    TDefinition_Chain chain;
    Run_Batch_Tbl(TableId, Params, chain);
}

void Exec_Batch_For_Rows(TDRXQVQuery& DataSet, int TableId)
{
    // The chain starts with TableId although its own statement is not run here, so a
    // sub-definition leading back to it is still caught.
    TDefinition_Chain chain{TableId};
    TDRXQVQuery subs;
    Open_Sub_Defs(subs, TableId, false);
    QVariantList params;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) Run_Sub_Defs(subs, TableId, DataSet, params, chain);
}
