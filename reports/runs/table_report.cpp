/*
 * Runs the report of a table definition: it reads the definition, builds a master query and, where
 * the definition names one, a detail query, and hands both to Print_Rep_Master_Detail. build_more
 * handles the totals and the detail between the building and the opening of the master. Both
 * queries belong to a TTable_Report_Queries object, which frees them and clears the global
 * progress id on each way out.
 */
#include "reports/runs/table_report.h"

#include "reports/runs/report_runs.h"

#include "dictionary/runtime/table_query.h"
#include "dictionary/runtime/totals.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {

// Found tells a missing definition from one whose two fields are zero.
struct TTable_Row {
    bool Found = false;
    int Details_Id = 0;
    int Kind_Id = 0;
};

TTable_Row Read_Table_Def(int TableId)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select DETAILS_DEF_TABLE_ID, KINDID from ZUTBLDEF where TABLEID = :TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(TableId);
    q.Open();
    if (q.IsEmpty()) return {};
    return {.Found = true,
            .Details_Id = q.FieldByName(u"DETAILS_DEF_TABLE_ID"_s).AsInteger(),
            .Kind_Id = q.FieldByName(u"KINDID"_s).AsInteger()};
}

// The queries of one run, released and the progress given up whatever happens.
struct TTable_Report_Queries {
    std::unique_ptr<TDRXQVQuery> Master, Detail;
    ~TTable_Report_Queries()
    {
        Global_Progress_Id = 0;
        Free_Tbl_Qry(Detail);
        Free_Tbl_Qry(Master);
    }
};

}  // namespace

void build_more(int Kind_Id, int Details_Id, QVariantList& Params, std::unique_ptr<TDRXQVQuery>& Detail)
{
    // The sign of Kind_Id carries the meaning: -7 saves the totals of definition 7 before the
    // detail is looked at.
    if (Kind_Id < 0) Save_Total_Res(-Kind_Id, Params);
    if (Details_Id <= 0) return;
    Detail = std::make_unique<TDRXQVQuery>();
    // The detail's own definition is read for its database, which may differ from the master's.
    Detail->SetDatabaseName(Db_Name_Of(Read_Table_Def(Details_Id).Kind_Id));
    if (!BuildSqlTable(*Detail, Details_Id, false, Params, QString())) {
        Free_Tbl_Qry(Detail);
        return;
    }
    Write_Log(QString::number(Details_Id) + u"(build_more): "_s + Detail->SQL.Text(), u"DebugSQL"_s);
    Detail->Open();
}

void Prepare_And_Execute_Table_Report(int TableId, int Mode, const QString& Rep_Desc, QVariantList& Params)
{
    const TTable_Row def = Read_Table_Def(TableId);
    if (!def.Found) return;

    // Rep_Desc doubles as the report name when ZU_REP_DEF has no matching row; with several rows
    // the lowest REP_NO wins.
    QString rep_name = Rep_Desc, output_name;
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select REP_NAME, REP_EXCEL_FNAME from ZU_REP_DEF"
                      " where REP_TYPE = 'T' and REP_OBJ_NO = :OBJ and REP_DESC = :DESCR order by REP_NO"_s);
        q.ParamByName(u"OBJ"_s).SetAsInteger(TableId);
        q.ParamByName(u"DESCR"_s).SetAsString(Trim_Both(Rep_Desc));
        q.Open();
        if (!q.IsEmpty()) {
            rep_name = q.FieldSTRByName(u"REP_NAME"_s).GetAsString();
            output_name = q.FieldSTRByName(u"REP_EXCEL_FNAME"_s).GetAsString();
        }
    }

    TTable_Report_Queries run;
    run.Master = std::make_unique<TDRXQVQuery>();
    if (def.Kind_Id > 0) run.Master->SetDatabaseName(Db_Name_Of(def.Kind_Id));
    if (!BuildSqlTable(*run.Master, TableId, false, Params, QString())) return;

    Global_Progress_Id = TableId;
    Global_Executed_Operations = 0;
    Write_Log(QString::number(TableId) + u"(Prepare_And_Execute_Table_Report): "_s + run.Master->SQL.Text(),
              u"DebugSQL"_s);

    // Runs before the master is opened, so the totals are already saved when the master's SQL
    // executes.
    build_more(def.Kind_Id, def.Details_Id, Params, run.Detail);

    run.Master->Open();
    Global_Total_Operations = run.Master->RecordCount();
    if (run.Master->IsEmpty()) return;
    // A definition with a detail prints only when the detail was built, opened and has rows;
    // without one the master's rows are enough.
    if (def.Details_Id > 0 && (!run.Detail || !run.Detail->Active() || run.Detail->IsEmpty())) return;
    Print_Rep_Master_Detail(run.Master.get(), run.Detail.get(), rep_name, u"T"_s, TableId, 1, Mode, 1, output_name);
}
