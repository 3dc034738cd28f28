/*
 * Blocks customers and trucks that have had no delivery ticket for a configured time. Each job
 * turns a day setting into a limit date and binds it to one UPDATE, which Run_Statements executes
 * through Exec. The status and output texts it fills in then go to the server log. The truck job
 * first rewrites the stored export statement, as a separate step.
 */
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

// Customers and trucks share this value. Tbl_Export_Trucks_Sql spells it as a literal 9, so the
// two must change together.
constexpr int Blocked = 9;
constexpr int Xmt_Status_Mark = 999;     // CST_XMT_STATUS of a blocked customer
constexpr int Export_Trucks_Table = 7010;
constexpr int Data_Width = 255;          // ZUVALUES.DATA
constexpr int Untouched_Days = 90;       // a customer row changed since then stays as it is

// Runs the writes and reports the outcome as the SQL text runner does: "Success" with the rows
// affected, or "Failed" with the error (also written to the error log).
void Run_Statements(const std::function<int()>& writes, const QString& what, QString& status, QString& output)
{
    // Both outcomes overwrite status and output, so a caller can reuse the same strings for its
    // next statement.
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

// Runs the statement and shows it in the debug query window.
int Exec(TSql_Statement& statement)
{
    const int rows = statement.Exec();
    Debug_Show_Query(statement.Query());
    return rows;
}

// The result is added to the current time, so it must be negative to reach into the past: -1825 is
// five years of 365 days, -1095 three.
int Days_Setting(const QString& item, int def)
{
    return Get_Ini_Int(u"Concrete"_s, item, def, true);
}

}  // namespace

QString Tbl_Export_Trucks_Sql()
{
    // The 43 characters of the statement are padded to 253, and the two asterisks make 255.
    // leftJustified doesn't shorten a longer text, so the statement must stay within 253.
    return u"select * from ZU_TRUCKS WHERE TRU_STATUS<>9"_s.leftJustified(Data_Width - 2, u' ') + u"**"_s;
}

void Block_Inactive_Clients(TFrm_Wolk_Main& main)
{
    const int days = Days_Setting(u"CUSTOMER_BLOCK_AFTER_INACTIVE_DATE"_s, -1825);
    const TDateTime now = Now();
    // A customer with no ticket at all also passes the NOT EXISTS test; the modification date is
    // what spares a newly changed row. Rows already blocked are left out, so the count covers new
    // blocks only. A NULL status or modification date fails its comparison and leaves the row
    // alone.
    TSql_Statement q(u"update ZU_SUP_CUS set CUSTOMERS_STATUS = :BLOCKED, CST_XMT_STATUS = :MARK"
                     " where CUSTOMERS_STATUS <> :NOT_BLOCKED"
                     " and not exists (select 1 from ZU_SHIP_DOCK D"
                     " where D.SHD_CUST_CODE = ZU_SUP_CUS.SUPPLIER_CUSTOMER_CODE and D.SHD_DATE >= :LAST_DATE)"
                     " and LAST_MODIFICATION_DATE < :MODIFIED"_s);
    q.Int(u"BLOCKED"_s, Blocked)
        .Int(u"NOT_BLOCKED"_s, Blocked)
        .Int(u"MARK"_s, Xmt_Status_Mark)
        .Date_Time(u"LAST_DATE"_s, now + days)
        .Date_Time(u"MODIFIED"_s, now - Untouched_Days);
    QString status, output;
    Run_Statements([&] { return Exec(q); }, q.Query().SQL.Text(), status, output);
    main.Log_srv(u"[BLOCKING INACTIVE CUSTOMERS] Status:"_s + status + u" Output:"_s + output, u"WOLK_EXPORT"_s);
}

void Block_Inactive_Trucks(TFrm_Wolk_Main& main)
{
    QString status, output;
    Run_Statements(
        [] {
            // Delete and insert share one transaction, and Commit is reached only after both have
            // run, so the table isn't committed without its line. The count returned is that of
            // the insert alone.
            TScoped_Transaction tx(Main_Connection());
            TSql_Statement del(u"delete from ZUVALUES where TABLEID = :TABLEID"_s);
            Exec(del.Int(u"TABLEID"_s, Export_Trucks_Table));
            TSql_Statement ins(u"insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA)"
                               " values (:TABLEID, 1, 'Sql1', :DATA)"_s);
            const int rows = Exec(ins.Int(u"TABLEID"_s, Export_Trucks_Table).Str(u"DATA"_s, Tbl_Export_Trucks_Sql()));
            tx.Commit();
            return rows;
        },
        u"ZUVALUES 7010"_s, status, output);
    // Logged before the next statement reuses both strings. The blocking below runs even if this
    // rewrite failed.
    main.Log_srv(u"[Update ZUVALUES 7010 - Export Trucks] Status:"_s + status + u" Output:"_s + output, u"WOLK"_s);

    const int days = Days_Setting(u"TRUCK_BLOCK_AFTER_INACTIVE_DATE"_s, -1095);
    // Trucks have no modification-date condition, so one without any ticket is blocked at the next
    // run, however recently its row changed.
    TSql_Statement q(u"update ZU_TRUCKS set TRU_STATUS = :BLOCKED where TRU_STATUS <> :NOT_BLOCKED"
                     " and not exists (select 1 from ZU_SHIP_DOCK D"
                     " where D.SHD_TRUCK_NO = ZU_TRUCKS.TRU_NO and D.SHD_DATE >= :LAST_DATE)"_s);
    q.Int(u"BLOCKED"_s, Blocked).Int(u"NOT_BLOCKED"_s, Blocked).Date_Time(u"LAST_DATE"_s, Now() + days);
    Run_Statements([&] { return Exec(q); }, q.Query().SQL.Text(), status, output);
    main.Log_srv(u"[BLOCKING INACTIVE TRUCKS] Status:"_s + status + u" Output:"_s + output, u"WOLK_EXPORT"_s);
}

void Install_Blocking_Jobs()
{
    Set_Job_Operation(Job_Block_Clients, [](TFrm_Wolk_Main& main) { Block_Inactive_Clients(main); });
    Set_Job_Operation(Job_Block_Trucks, [](TFrm_Wolk_Main& main) { Block_Inactive_Trucks(main); });
}
