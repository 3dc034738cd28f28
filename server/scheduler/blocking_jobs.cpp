#include "blocking_jobs.h"

#include "job_table.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/util/date_time.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/drx_error.h"
#include "server/host/wolk_main.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Blocked = 9;
constexpr int Xmt_Status_Mark = 999;     // CST_XMT_STATUS of a blocked customer
constexpr int Export_Trucks_Table = 7010;
constexpr int Data_Width = 255;          // ZUVALUES.DATA
constexpr int Untouched_Days = 90;       // a customer row changed since then stays as it is

// Runs the writes and reports the outcome as the SQL text runner does: "Success" with the rows
// affected, or "Failed" with the error (also written to the error log).
void Run_Statements(const std::function<int()>& writes, const QString& what, QString& status, QString& output)
{
    try {
        const int rows = writes();
        status = u"Success"_s;
        output = u"(%1 rows affected)"_s.arg(rows);
    } catch (const std::exception& e) {
        status = u"Failed"_s;
        output = Exception_Text(e);
        Write_Err_Log(u"SQL_Query error: %1 | Query: %2"_s.arg(output, what), 0);
    }
}

int Exec(TDRXQVQuery& q)
{
    const int rows = q.ExecSQL();
    Debug_Show_Query(q);
    return rows;
}

int Days_Setting(const QString& item, int def)
{
    return Get_Ini_Int(u"Concrete"_s, item, def, true);
}

}  // namespace

QString Tbl_Export_Trucks_Sql()
{
    return u"select * from ZU_TRUCKS WHERE TRU_STATUS<>9"_s.leftJustified(Data_Width - 2, u' ') + u"**"_s;
}

void Block_Inactive_Clients(TFrm_Wolk_Main& main)
{
    const int days = Days_Setting(u"CUSTOMER_BLOCK_AFTER_INACTIVE_DATE"_s, -1825);
    const TDateTime now = Now();
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_SUP_CUS set CUSTOMERS_STATUS = :BLOCKED, CST_XMT_STATUS = :MARK"
                  " where CUSTOMERS_STATUS <> :NOT_BLOCKED"
                  " and not exists (select 1 from ZU_SHIP_DOCK D"
                  " where D.SHD_CUST_CODE = ZU_SUP_CUS.SUPPLIER_CUSTOMER_CODE and D.SHD_DATE >= :LAST_DATE)"
                  " and LAST_MODIFICATION_DATE < :MODIFIED"_s);
    q.ParamByName(u"BLOCKED"_s).SetAsInteger(Blocked);
    q.ParamByName(u"NOT_BLOCKED"_s).SetAsInteger(Blocked);
    q.ParamByName(u"MARK"_s).SetAsInteger(Xmt_Status_Mark);
    q.ParamByName(u"LAST_DATE"_s).SetAsDateTime(now + days);
    q.ParamByName(u"MODIFIED"_s).SetAsDateTime(now - Untouched_Days);
    QString status, output;
    Run_Statements([&] { return Exec(q); }, q.SQL.Text(), status, output);
    main.Log_srv(u"[BLOCKING INACTIVE CUSTOMERS] Status:"_s + status + u" Output:"_s + output, u"WOLK_EXPORT"_s);
}

void Block_Inactive_Trucks(TFrm_Wolk_Main& main)
{
    QString status, output;
    Run_Statements(
        [] {
            TScoped_Transaction tx(Main_Connection());
            TDRXQVQuery del;
            del.SQL.SetText(u"delete from ZUVALUES where TABLEID = :TABLEID"_s);
            del.ParamByName(u"TABLEID"_s).SetAsInteger(Export_Trucks_Table);
            Exec(del);
            TDRXQVQuery ins;
            ins.SQL.SetText(u"insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA)"
                            " values (:TABLEID, 1, 'Sql1', :DATA)"_s);
            ins.ParamByName(u"TABLEID"_s).SetAsInteger(Export_Trucks_Table);
            ins.ParamByName(u"DATA"_s).SetAsString(Tbl_Export_Trucks_Sql());
            const int rows = Exec(ins);
            tx.Commit();
            return rows;
        },
        u"ZUVALUES 7010"_s, status, output);
    main.Log_srv(u"[Update ZUVALUES 7010 - Export Trucks] Status:"_s + status + u" Output:"_s + output, u"WOLK"_s);

    const int days = Days_Setting(u"TRUCK_BLOCK_AFTER_INACTIVE_DATE"_s, -1095);
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_TRUCKS set TRU_STATUS = :BLOCKED where TRU_STATUS <> :NOT_BLOCKED"
                  " and not exists (select 1 from ZU_SHIP_DOCK D"
                  " where D.SHD_TRUCK_NO = ZU_TRUCKS.TRU_NO and D.SHD_DATE >= :LAST_DATE)"_s);
    q.ParamByName(u"BLOCKED"_s).SetAsInteger(Blocked);
    q.ParamByName(u"NOT_BLOCKED"_s).SetAsInteger(Blocked);
    q.ParamByName(u"LAST_DATE"_s).SetAsDateTime(Now() + days);
    Run_Statements([&] { return Exec(q); }, q.SQL.Text(), status, output);
    main.Log_srv(u"[BLOCKING INACTIVE TRUCKS] Status:"_s + status + u" Output:"_s + output, u"WOLK_EXPORT"_s);
}

void Install_Blocking_Jobs()
{
    Set_Job_Operation(Job_Block_Clients, [](TFrm_Wolk_Main& main) { Block_Inactive_Clients(main); });
    Set_Job_Operation(Job_Block_Trucks, [](TFrm_Wolk_Main& main) { Block_Inactive_Trucks(main); });
}
