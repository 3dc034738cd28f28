#include "exchange_job.h"

#include "comm_req_exec.h"
#include "exchange_files.h"
#include "transfer_calls.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "pricing/price/site_trips.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/comm_requests.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"
#include "foundation/util/general_routines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Err_Add_All_Sites = 2007;
constexpr int Tbl_Dispatcher_Destinations = 3208;
constexpr int Op_Send_Customer = 2011;
constexpr int Op_Send_Contract = 2013;
constexpr int No_Work_Plan_File = 1000000000;  // a work-plan mark from here on writes no file
constexpr double Request_Due_Days_Back = 10;

const QString Export_Category = u"WOLK_EXPORT"_s;

void Prepare(TDRXQVQuery& q, const QString& sql, const QString& database = Main_Db_Name)
{
    q.SetDatabaseName(database);
    q.SQL.SetText(sql);
}


int Int_Of(const TDRXQVQuery& q, const QString& field)
{
    return q.FieldByName(field).AsInteger();
}

QString Num(int value)
{
    return QString::number(value);
}

int Plant_Of(const TOwned_String_List<TObj_Plant>::TEntry& entry)
{
    return entry.Object ? entry.Object->plant : Str_To_Int_Def(entry.Text, 0);
}

// One run of the job is bounded: after about this many rows or this long it goes back to the
// main loop, and the next run goes on where this one stopped.
constexpr int Run_Rows = 500;
constexpr double Run_Seconds = 5;

class TRun_Budget {
public:
    TRun_Budget() : deadline_(Now() + Run_Seconds / Secs_Per_Day) {}
    bool Spent() const { return rows_ >= Run_Rows || Now() >= deadline_; }
    void Take() { ++rows_; }

private:
    TDateTime deadline_;
    int rows_ = 0;
};

using TRow_Key = std::vector<qint64>;

// The steps that a backlog can hold up; a run that the budget or an exception ends in one of
// them starts the next run with the step after it, so that no backlog holds the others.
enum TBacklog_Step { Step_Temp_Tickets, Step_Requests, Step_Customers, Step_Contracts, Step_Sites, Step_Work_Plans,
                     Step_Orders, Step_Broadcast, Backlog_Steps };

// What the job keeps between its runs, on the main object: where each step stopped.
class TJob_State : public QObject {
public:
    int next_step = Step_Temp_Tickets;
    QHash<int, TRow_Key> cursors;  // step -> key of the last row done (or passed) in an ended run
    QHash<int, TRow_Key> raised;   // step -> key of the row whose work raised in the last try
    QString broadcast_cursor;      // the same for the broadcast: the last name done
};

// The plant folders whose failed sync was reported, until one syncs again.
class TFolder_Reports : public QObject {
public:
    QSet<QString> folders;
};

// One run's view of the job: its budget and the kept state.
struct TRun {
    TFrm_Wolk_Main& wolk;
    TJob_State& state;
    TRun_Budget budget;
    TRead_Scope* look = nullptr;  // the looks of the steps; a step with work ends it first
};

void End_Look(TRun& run)
{
    if (run.look) run.look->End();
}

// What a row's work leaves to do once its files are on disk: its mark (empty: nothing).
using TMark = std::function<void()>;

// The plant folders written in a step, each synced once before any row that wrote into it is
// marked. A folder whose sync failed is reported (once until it syncs again) and its plant's
// earlier takes are forgotten; the rows that wrote there stay to send.
QSet<QString> Sync_Plant_Folders(TFrm_Wolk_Main& wolk, TDeferred_Sync_Scope& sync)
{
    QSet<QString>& reported = Kept_On<TFolder_Reports>(wolk, u"qv_exchange_sync_reports"_s).folders;
    QSet<QString> failed;
    for (const QString& folder : sync.Unsynced_Folders()) {
        QString error;
        if (sync.Sync_Folder(folder, error)) {
            reported.remove(folder);
            continue;
        }
        failed.insert(folder);
        for (const auto& entry : wolk.Lst_Comm_Plants) {
            const int plant = Plant_Of(entry);
            if (Plant_Xmt_Folder(wolk.Comm_Dir, plant).chopped(1) == folder) Forget_Plant_Takes(wolk, plant);
        }
        if (reported.contains(folder)) continue;
        reported.insert(folder);
        Write_Err_Log(u"Plant folder not synced, its files stay to send: "_s + folder + u" ("_s + error + u')',
                      Job_Exchange);
    }
    return failed;
}

// Opens the step's query (ordered by keys) and runs each row's work from the row after the
// step's cursor on while the run's budget lasts. The files of the rows go out unsynced; then
// each folder written is synced once and the marks of the rows whose folders are on disk are
// set, in batches of transactions (the marks of many independent rows); rows marked before a
// failure keep their mark. false when the budget ended the step: the cursor then holds the last
// row done and the next run goes on after it. A row that raises is tried again in the next run;
// when it raises again it is passed (the next run goes on after it) and comes again in the
// step's next pass.
template <typename Fn>
bool For_Each_Row(TRun& run, int step, TDRXQVQuery& q, const QStringList& keys, Fn&& each_row)
{
    q.Open();
    if (!q.IsEmpty()) End_Look(run);
    const auto kept = run.state.cursors.constFind(step);
    const std::optional<TRow_Key> after =
        kept == run.state.cursors.cend() ? std::nullopt : std::optional<TRow_Key>(*kept);
    run.state.cursors.remove(step);
    std::optional<TRow_Key> last;
    std::optional<TRow_Key> current;
    bool done = true;
    TBatch_Transaction batch(*q.Connection());
    TDeferred_Sync_Scope sync;
    struct TPending {
        TRow_Key key;
        TMark mark;
        QSet<QString> folders;
    };
    std::vector<TPending> pending;
    bool marking = false;
    auto mark_pending = [&] {
        marking = true;
        const QSet<QString> failed = Sync_Plant_Folders(run.wolk, sync);
        for (TPending& row : pending) {
            current = row.key;
            if (row.mark && !row.folders.intersects(failed)) {
                batch.Next_Row();
                row.mark();
            }
            if (run.state.raised.value(step) == row.key) run.state.raised.remove(step);
            last = row.key;
        }
        pending.clear();
        marking = false;
    };
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            TRow_Key key;
            for (const QString& field : keys) key.push_back(q.FieldByName(field).AsLargeInt());
            if (after && key <= *after) continue;
            if (run.budget.Spent()) {
                done = false;
                break;
            }
            run.budget.Take();
            current = key;
            batch.Next_Row();
            TMark mark = each_row(q);
            pending.push_back({std::move(key), std::move(mark), sync.Take_Written_Folders()});
        }
        mark_pending();
        batch.Commit();
    } catch (...) {
        // The rows done before the one that raised are marked once their folders are on disk.
        if (!marking) {
            const std::optional<TRow_Key> raising = current;
            try {
                mark_pending();
                current = raising;
            } catch (...) {
            }
        }
        batch.Commit_Before_Error();
        if (current && current != last && run.state.raised.value(step) == *current) {
            run.state.raised.remove(step);
            last = current;
        } else if (current && current != last) {
            run.state.raised.insert(step, *current);
        }
        if (const std::optional<TRow_Key> stop = last ? last : after) run.state.cursors.insert(step, *stop);
        throw;
    }
    if (!done)
        if (const std::optional<TRow_Key> stop = last ? last : after) run.state.cursors.insert(step, *stop);
    return done;
}

// A row that stays marked for sending: its file did not reach every plant it goes to.
void Report_Unsent(const QString& step, const QString& name, const QString& why)
{
    Write_Err_Log(step + u" not sent, kept for the next run: "_s + name + u" ("_s + why + u')', Job_Exchange);
}

// Writes the export into the staging folder; false (reported, nothing left there) when no file
// was written. The staging folder is made inside an existing exchange tree only.
bool Export_Staged(const TFrm_Wolk_Main& wolk, int definition, const QStringList& params, const QString& name,
                   const QString& step)
{
    if (!Make_Staging_Folder(wolk.Comm_Dir)) {
        Report_Unsent(step, name, u"exchange folder missing: \""_s + wolk.Comm_Dir + u'"');
        return false;
    }
    const QString staging = Staging_Folder(wolk.Comm_Dir);
    {
        // Copied to the plants and removed again: only the copies need to be on disk.
        TUnsynced_Writes_Scope staged;
        if (Export_Xml_By_Def(definition, params, staging, name)) return true;
    }
    Remove_Staged(wolk, name);
    Report_Unsent(step, name, u"the export wrote no file"_s);
    return false;
}

// Site plants lists of several relations: every answer is asked (each adds to the list); true
// when any is.
struct TRelation {
    int Customer, Walkin_Branch, Site;
};

bool Any_Site_Plants(std::initializer_list<TRelation> relations, QString& plants)
{
    bool any = false;
    for (const TRelation& r : relations)
        if (Get_Site_Plants(r.Customer, r.Walkin_Branch, r.Site, plants)) any = true;
    return any;
}

bool Queue_Requests_Enabled()
{
    return Get_Ini_Int(u"CONCRETE"_s, u"COMM_REQ_XML"_s, 0, true) > 0;
}

void Queue_Requests(const QList<int>& stations, int op_code, int key)
{
    for (int station : stations) Add_Comm_Request(station, op_code, Num(key), Now() - Request_Due_Days_Back, {}, {});
}

// ---- 2. temporary tickets to the requested plant ----

bool Export_Temp_Tickets(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_SHD_TEMP  Where SDT_SHD_PLANT=0 and SDT_REQ_PLANT <> 0 and SDT_DISPATCHER > -9999999"
               " order by SDT_DISPATCHER, SDT_DATE"_s);
    return For_Each_Row(run, Step_Temp_Tickets, q, {u"SDT_DISPATCHER"_s, u"SDT_DATE"_s}, [&wolk](const TDRXQVQuery& row) -> TMark {
        int plant = Int_Of(row, u"SDT_REQ_PLANT"_s);
        if (plant <= -999999999) return {};
        const int dispatcher = Int_Of(row, u"SDT_DISPATCHER"_s);
        const int date = Int_Of(row, u"SDT_DATE"_s);
        if (plant < 0) {
            // A dispatcher: its plant.
            const int line = -plant;
            plant = 0;
            Get_Int_Fld(Tbl_Dispatcher_Destinations, line, u"PLANT"_s, plant);
            TSql_Statement(u" Update ZU_SHD_TEMP  SET SDT_REQ_PLANT= :R WHERE SDT_DISPATCHER=:D AND SDT_DATE=:T"_s, Main_Db_Name)
                .Int(u"D"_s, dispatcher)
                .Int(u"T"_s, date)
                .Int(u"R"_s, plant)
                .Exec();
        }
        if (Is_Comm_Plant(wolk, plant)) {
            const QString step = u"SHD_TEMP EXPORT"_s;
            const QString name = u"P"_s + Num(dispatcher) + u'_' + Num(date) + u".XML"_s;
            wolk.Log_srv(u"SHD_TEMP EXPORT :"_s + name + u", using table :"_s + Num(wolk.SDT_XML_E), Export_Category);
            // Staged and copied, so that a plant folder that takes no file is reported once until
            // the plant takes a file, not by the export at every run.
            const bool written = Export_Staged(wolk, wolk.SDT_XML_E, {Num(dispatcher), Num(date)}, name, step);
            Debug_Msg(u"after Export xml "_s + name);
            if (!written) return {};
            const QString staged = Staged_Path(wolk, name);
            TPlant_Delivery delivery(wolk, name);
            delivery.Set_Content(staged);
            delivery.Copy(staged, name, plant);
            Remove_Staged(wolk, name);
            if (!delivery.Finish(step, name)) return {};
        }
        return [dispatcher, date] {
            TSql_Statement(u" Update ZU_SHD_TEMP  SET SDT_SHD_PLANT=-1  WHERE SDT_DISPATCHER=:D AND SDT_DATE=:T"_s,
                           Main_Db_Name)
                .Int(u"D"_s, dispatcher)
                .Int(u"T"_s, date)
                .Exec();
        };
    });
}

// ---- 3. cancelled temporary tickets ----

void Delete_Cancelled_Temp_Tickets(TRun& run)
{
    TDRXQVQuery q;
    Prepare(q, u"Select * from ZU_SHD_TEMP Where SDT_REQ_BATCH_TERMINAL < -10000  "_s);
    q.Open();
    if (q.IsEmpty()) return;
    End_Look(run);
    TBatch_Transaction batch(*q.Connection());
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            batch.Next_Row();
            const int dispatcher = Int_Of(q, u"SDT_DISPATCHER"_s);
            const int date = Int_Of(q, u"SDT_DATE"_s);
            for (const QString& sql : {u" Delete From ZU_SHDT_ADDITION  Where  SDAT_DISPATCHER=:D AND SDAT_DATETIME=:T"_s,
                                       u" Delete From ZU_TEMP_MIX_COMP  Where  MCT_PLANT_NO=:D AND MCT_DATETIME =:T"_s})
                TSql_Statement(sql, Main_Db_Name).Int(u"D"_s, dispatcher).Int(u"T"_s, date).Exec();
        }
        TSql_Statement(u" Delete From ZU_SHD_TEMP Where SDT_REQ_BATCH_TERMINAL = -999999999"_s, Main_Db_Name).Exec();
        batch.Commit();
    } catch (...) {
        batch.Commit_Before_Error();
        throw;
    }
}

// ---- 4. communication requests as "R" files ----

// Lists the requests whose file reached every station they go to; the others wait. A file that
// some plant did not take goes again, under the run's name, only to the plants that did not.
bool Send_Comm_Requests(TRun& run, QSet<int>& handed_over)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    const QString step = u"request EXPORT"_s;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_COMM_REQ  Where CRQ_OP_CODE >= 1000  order by CRQ_NUMBER"_s);
    return For_Each_Row(run, Step_Requests, q, {u"CRQ_NUMBER"_s}, [&](const TDRXQVQuery& row) -> TMark {
        const int number = Int_Of(row, u"CRQ_NUMBER"_s);
        const int station = Int_Of(row, u"CRQ_STATION"_s);
        const TDateTime now = Now();
        const int time_units = static_cast<int>(std::floor(Time_Of(now) * 100000));
        const QString name = u"R"_s + Num(number) + u'_' + Num(Day_Number(now)) + u'_' + Num(time_units) + u".XML"_s;
        wolk.Log_srv(u"request EXPORT :"_s + name + u", using table :"_s + Num(wolk.comm_req_xnl_e), Export_Category);
        if (!Export_Staged(wolk, wolk.comm_req_xnl_e, {Num(number)}, name, step)) return {};
        TPlant_Delivery delivery(wolk, u"R"_s + Num(number));
        delivery.Set_Content(Staged_Path(wolk, name));
        for (const auto& entry : wolk.Lst_Comm_Plants) {
            const int plant = Plant_Of(entry);
            if (station > 0 && plant != station) continue;
            delivery.Send(name, u"file"_s, plant);
        }
        Remove_Staged(wolk, name);
        if (!delivery.Finish(step, name)) return {};
        return [&handed_over, number] { handed_over.insert(number); };
    });
}

// ---- 6. customers ----

void Mark_Customer(int code, int read_status)
{
    TSql_Statement(u"update ZU_SUP_CUS set CST_XMT_STATUS = -1 where SUPPLIER_CUSTOMER_CODE = :code "
                   "and CST_XMT_STATUS = :read"_s,
                   Main_Db_Name)
        .Int(u"code"_s, code)
        .Int(u"read"_s, read_status)
        .Exec();
}

void Add_All_Sites_Relation(int code, QString& plants, bool& related)
{
    try {
        TScoped_Transaction step(*Main_Db_Object);
        TSql_Statement(u"INSERT INTO ZU_SITE_DISTANCE  (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, "
                       "SID_PLANT_NUM)  VALUES (0, :code, -1, 0, 0)"_s,
                       Main_Db_Name)
            .Int(u"code"_s, code)
            .Exec();
        step.Commit();
    } catch (const std::exception& e) {
        Write_Err_Log(u"CustID = "_s + Num(code) + u", AddAllSitesRelation error : "_s + Exception_Text(e),
                      Err_Add_All_Sites);
    }
    related = Get_Site_Plants(code, 0, -1, plants);
    if (!related || plants != u"*"_s)
        Write_Err_Log(u"CustID = "_s + Num(code) + u", AddAllSitesRelation plants_list error : "_s + plants,
                      Err_Add_All_Sites);
}

TMark Export_Customer(TFrm_Wolk_Main& wolk, int code, int former, bool supplier)
{
    const QString step = u"Customer EXPORT"_s;
    const QString name = u"C"_s + Num(code) + u".XML"_s;
    wolk.Log_srv(u"Customer EXPORT:"_s + name + u" Table:"_s + Num(wolk.Cust_XML_E), Export_Category);

    QString plants;
    bool related = Get_Site_Plants(code, 0, -1, plants);
    if (wolk.AddAllSitesRelation && (!related || plants != u"*"_s)) Add_All_Sites_Relation(code, plants, related);
    bool send = related;
    if (supplier && Any_Site_Plants({{code, -1, 0}, {code, -2, 0}, {code, -3, 0}}, plants)) send = true;
    if (!send) {
        Mark_Customer(code, former);  // no plant has it: nothing to send
        return {};
    }

    if (!Export_Staged(wolk, wolk.Cust_XML_E, {Num(code)}, name, step)) return {};
    const bool queue = Queue_Requests_Enabled();
    const QString staged = Staged_Path(wolk, name);
    TPlant_Delivery delivery(wolk, name);
    delivery.Set_Content(staged);
    QList<int> unrelated;
    for (const auto& entry : wolk.Lst_Comm_Plants) {
        const int plant = Plant_Of(entry);
        if (plant == former) continue;  // the plant the change came from
        if (Debug_Mode == 0) Debug_Msg(u"From:"_s + staged + u"  To:"_s + Plant_Xmt_Folder(wolk.Comm_Dir, plant));
        if (Plants_List_Has_Plant(plants, plant)) delivery.Send(name, u"Cust File"_s, plant);
        else if (queue) unrelated << plant;
    }
    Remove_Staged(wolk, name);
    if (!delivery.Finish(step, name)) return {};
    return [code, former, unrelated] {
        // The requests and the mark go together: a mark that fails queues nothing.
        TScoped_Transaction row(*Main_Db_Object);
        Queue_Requests(unrelated, Op_Send_Customer, code);
        Mark_Customer(code, former);
        row.Commit();
    };
}

bool Export_Customers(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_SUP_CUS  Where CST_XMT_STATUS >= 0  order by SUPPLIER_CUSTOMER_CODE"_s);
    return For_Each_Row(run, Step_Customers, q, {u"SUPPLIER_CUSTOMER_CODE"_s}, [&wolk](const TDRXQVQuery& row) {
        return Export_Customer(wolk, Int_Of(row, u"SUPPLIER_CUSTOMER_CODE"_s), Int_Of(row, u"CST_XMT_STATUS"_s),
                        row.FieldByName(u"SUPPLIER"_s).AsString().trimmed() == u"T"_s);
    });
}

// ---- 7. contracts ----

TMark Export_Contract(TFrm_Wolk_Main& wolk, int number, int branch, int customer, int former)
{
    const QString step = u"Contract EXPORT"_s;
    const QString name = u"L"_s + Num(number) + u".XML"_s;
    QString plants;
    bool related = Get_Site_Plants(number, 0, -2, plants);
    if (customer > 0 && !related)
        related = Any_Site_Plants(
            {{customer, 0, -1}, {customer, -1, 0}, {customer, -2, 0}, {customer, -3, 0}}, plants);
    if (!related && !(branch > 0)) return {};  // read again at the next run

    wolk.Log_srv(u"Contract EXPORT :"_s + name + u", using table :"_s + Num(wolk.CONTRACT_XML_E), Export_Category);
    if (!Export_Staged(wolk, wolk.CONTRACT_XML_E, {Num(number)}, name, step)) return {};
    const bool queue = Queue_Requests_Enabled();
    TPlant_Delivery delivery(wolk, name);
    delivery.Set_Content(Staged_Path(wolk, name));
    QList<int> unrelated;
    for (const auto& entry : wolk.Lst_Comm_Plants) {
        const int plant = Plant_Of(entry);
        bool to_plant = false;
        if (branch == 0 && related) {
            if (Plants_List_Has_Plant(plants, plant)) to_plant = true;
            else if (queue) unrelated << plant;
        } else if (branch != 0) {
            to_plant = plant == branch;
        }
        if (to_plant) delivery.Send(name, u"Contract File"_s, plant);
    }
    Remove_Staged(wolk, name);
    if (!delivery.Finish(step, name)) return {};
    return [number, former, unrelated] {
        TScoped_Transaction row(*Main_Db_Object);
        Queue_Requests(unrelated, Op_Send_Contract, number);
        TSql_Statement(u" update ZU_CONTRACTS set CTR_XMT_STATUS = -1 Where CTR_NUMBER = :N and CTR_XMT_STATUS = :read"_s,
                       Main_Db_Name)
            .Int(u"N"_s, number)
            .Int(u"read"_s, former)
            .Exec();
        row.Commit();
    };
}

bool Export_Contracts(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_CONTRACTS  Where CTR_XMT_STATUS >= 0  order by CTR_NUMBER"_s);
    return For_Each_Row(run, Step_Contracts, q, {u"CTR_NUMBER"_s}, [&wolk](const TDRXQVQuery& row) {
        return Export_Contract(wolk, Int_Of(row, u"CTR_NUMBER"_s), Int_Of(row, u"CTR_BRANCH"_s), Int_Of(row, u"CTR_CUSTOMER"_s),
                        Int_Of(row, u"CTR_XMT_STATUS"_s));
    });
}

// ---- 8. sites ----

TMark Export_Site(TFrm_Wolk_Main& wolk, int branch, int account, int number, int former)
{
    const QString step = u"site EXPORT"_s;
    const QString name = u"E"_s + Num(branch) + u'_' + Num(account) + u'_' + Num(number) + u".XML"_s;
    auto mark = [branch, account, number, former] {
        TSql_Statement(u" update ZU_SITES set SITE_XMT_STATUS = -1 Where SITE_ACC_BRANCH = :B and SITE_ACCOUNT_NO = :A "
                       "and SITE_NUMBER = :N and SITE_XMT_STATUS = :read"_s,
                       Main_Db_Name)
            .Int(u"B"_s, branch)
            .Int(u"A"_s, account)
            .Int(u"N"_s, number)
            .Int(u"read"_s, former)
            .Exec();
    };
    QString plants;
    const bool related =
        Any_Site_Plants({{account, 0, -1}, {account, -1, 0}, {account, -2, 0}, {account, -3, 0}}, plants);
    if (!related) {
        mark();  // no plant has it: nothing to send
        return {};
    }
    wolk.Log_srv(u"site EXPORT :"_s + name + u", using table :"_s + Num(wolk.site_xml_e), Export_Category);
    if (!Export_Staged(wolk, wolk.site_xml_e, {Num(branch), Num(account), Num(number)}, name, step)) return {};
    TPlant_Delivery delivery(wolk, name);
    delivery.Set_Content(Staged_Path(wolk, name));
    for (const auto& entry : wolk.Lst_Comm_Plants) {
        const int plant = Plant_Of(entry);
        if (plant == former || !Plants_List_Has_Plant(plants, plant)) continue;
        delivery.Send(name, u"Site File"_s, plant);
    }
    Remove_Staged(wolk, name);
    if (!delivery.Finish(step, name)) return {};
    return mark;
}

bool Export_Sites(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_SITES  Where SITE_XMT_STATUS >= 0  order by SITE_ACC_BRANCH, SITE_ACCOUNT_NO, "
               "SITE_NUMBER"_s);
    return For_Each_Row(run, Step_Sites, q, {u"SITE_ACC_BRANCH"_s, u"SITE_ACCOUNT_NO"_s, u"SITE_NUMBER"_s},
                        [&wolk](const TDRXQVQuery& row) {
        return Export_Site(wolk, Int_Of(row, u"SITE_ACC_BRANCH"_s), Int_Of(row, u"SITE_ACCOUNT_NO"_s),
                    Int_Of(row, u"SITE_NUMBER"_s), Int_Of(row, u"SITE_XMT_STATUS"_s));
    });
}

// ---- 9. truck work plans ----

TMark Export_Work_Plan(TFrm_Wolk_Main& wolk, int truck, int serial, int dispatcher, int former)
{
    const QString name = u"W"_s + Num(truck) + u'_' + Num(serial) + u".XML"_s;
    auto mark = [truck, serial, former] {
        TSql_Statement(u" Update ZU_TRC_WORK_PLAN  SET TWP_XMT_STATUS = -1 WHERE TWP_TRUCK_ID =:TR and TWP_SERIAL =:S "
                       "and TWP_XMT_STATUS = :read"_s,
                       Main_Db_Name)
            .Int(u"TR"_s, truck)
            .Int(u"S"_s, serial)
            .Int(u"read"_s, former)
            .Exec();
    };
    if (former >= No_Work_Plan_File) {
        mark();
        return {};
    }
    const QString step = u"Work plan EXPORT"_s;
    if (!Export_Staged(wolk, wolk.truck_work_plan_exp_tbl, {Num(truck), Num(serial)}, name, step)) return {};
    int master = 0;
    Get_Int_Fld(Tbl_Dispatcher_Destinations, dispatcher, u"MASTER_DISPATCHER"_s, master);
    // Sends to the plants and deletes the staged file.
    TPlant_Delivery delivery(wolk, name);
    if (master == 0) Send_Xml_To_Sons(wolk, dispatcher, 0, name, &delivery);
    else Send_Xml_To_Sons(wolk, master, former, name, &delivery);
    if (!delivery.Finish(step, name)) return {};
    return mark;
}

bool Export_Work_Plans(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_TRC_WORK_PLAN  WHERE TWP_XMT_STATUS >= 0  order by TWP_TRUCK_ID, TWP_SERIAL"_s);
    return For_Each_Row(run, Step_Work_Plans, q, {u"TWP_TRUCK_ID"_s, u"TWP_SERIAL"_s}, [&wolk](const TDRXQVQuery& row) {
        return Export_Work_Plan(wolk, Int_Of(row, u"TWP_TRUCK_ID"_s), Int_Of(row, u"TWP_SERIAL"_s),
                         Int_Of(row, u"TWP_DISPATCHER"_s), Int_Of(row, u"TWP_XMT_STATUS"_s));
    });
}

// ---- 10. orders ----

TMark Export_Order(TFrm_Wolk_Main& wolk, int plant, int number, int dispatcher, const QString& former)
{
    const bool full = former >= u"F"_s;
    const int definition = full ? wolk.Order_XML_E_long : wolk.Order_XML_E_short;
    const bool include_itself = former == (full ? u"F"_s : u"D"_s);
    wolk.Log_srv(u"ORDERS EXPORT :"_s + Num(number) + u", using table :"_s + Num(definition), Export_Category);
    const QString step = u"ORDERS EXPORT"_s;
    const QString name = u"O"_s + Num(plant) + u'_' + Num(number) + u".XML"_s;
    // Each exports and sends when there is a plant to send to; false when a file did not get out.
    TPlant_Delivery delivery(wolk, name);
    const bool all_sent = Is_Master_Dispatcher(dispatcher)
        ? Send_Orders_To_Sons(wolk, dispatcher, plant, number, definition, &delivery)
        : Send_orders_To_Brothers(wolk, dispatcher, plant, number, definition, include_itself, &delivery);
    if (!delivery.Finish(step, name)) return {};
    if (!all_sent) {
        Report_Unsent(step, name, u"the export failed"_s);
        return {};
    }
    return [plant, number, former] {
        TSql_Statement(u" Update ZU_ORDERS  SET COR_UPDATE_CENTER = 'T' WHERE COR_PLANT=:P AND COR_NUMBER=:N "
                       "AND COR_UPDATE_CENTER = :read"_s,
                       Main_Db_Name)
            .Int(u"P"_s, plant)
            .Int(u"N"_s, number)
            .Str(u"read"_s, former)
            .Exec();
    };
}

bool Export_Orders(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    TDRXQVQuery q;
    Prepare(q, u" Select * from ZU_ORDERS WHERE COR_UPDATE_CENTER < 'T' order by COR_PLANT, COR_NUMBER"_s);
    return For_Each_Row(run, Step_Orders, q, {u"COR_PLANT"_s, u"COR_NUMBER"_s}, [&wolk](const TDRXQVQuery& row) {
        return Export_Order(wolk, Int_Of(row, u"COR_PLANT"_s), Int_Of(row, u"COR_NUMBER"_s), Int_Of(row, u"COR_DISPATCHER"_s),
                     Field_Text(row, u"COR_UPDATE_CENTER"_s));
    });
}

// ---- 12. broadcast ----

// The order Find_Ready_Files gives: by name without regard to case, then with.
bool Name_Before(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The ready files of the broadcast folder (resolved into folder). While the tree shows no
// change since it held no broadcast folder, or the folder none since it was listed empty, one
// stat stands for the walk and the listing.
QStringList Broadcast_Ready_Files(const QString& comm_dir, QString& folder)
{
    QString tree = Native_Path(comm_dir);
    if (!tree.endsWith('/')) tree += '/';
    const QString no_folder = tree + u"\x1b broadcast folder"_s;
    if (Look_At_Folder(tree, no_folder) == TFolder_Look::Still_Empty) return {};
    TFolder_Look look = TFolder_Look::Missing;
    folder = Broadcast_Folder(comm_dir, look);
    const bool exists = look != TFolder_Look::Missing;
    Note_Folder_Listed(tree, !exists, no_folder);
    if (!exists || look == TFolder_Look::Still_Empty) return {};
    const QStringList files = Find_Ready_Files(folder, u"*.*"_s);
    // Files too young to take are not listed: only a folder without any entry counts as empty.
    Note_Folder_Listed(folder, files.isEmpty() && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                                        QDir::System | QDir::NoDotAndDotDot));
    return files;
}

// Every ready file of the broadcast folder to every plant, in name order from the name after
// the one a budget-ended run stopped at; false when the budget ended it. A file is removed from
// the broadcast folder only once the plant folders it went to are synced.
bool Broadcast_Files(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    if (wolk.Comm_Dir.trimmed().isEmpty()) return true;  // no exchange tree: no broadcast folder
    QString folder;
    const QStringList files = Broadcast_Ready_Files(wolk.Comm_Dir, folder);
    if (!files.isEmpty()) End_Look(run);
    if (!wolk.run_as_service) {
        wolk.lbx_broadcast.Clear();
        for (const QString& file : files) wolk.lbx_broadcast.Add(file);
    }
    const QString after = std::exchange(run.state.broadcast_cursor, QString());
    QString last;
    QString name;
    TDeferred_Sync_Scope sync;
    struct TSent {
        QString file;
        QSet<QString> folders;
    };
    std::vector<TSent> sent;  // taken by every plant, to remove once on disk there
    auto remove_sent = [&] {
        const QSet<QString> failed = Sync_Plant_Folders(wolk, sync);
        for (const TSent& s : std::exchange(sent, {})) {
            if (s.folders.intersects(failed)) continue;  // sent again at the next run
            name = s.file.toUpper();
            if (QFile::remove(folder + s.file)) Note_Path_Removed(folder + s.file);
            else Tables_Error(u"Error on Broadcast files:"_s + name + u",the file cannot be deleted"_s);
        }
    };
    bool done = true;
    try {
        for (const QString& file : files) {
            if (!after.isEmpty() && !Name_Before(after, file)) continue;
            if (run.budget.Spent()) {
                run.state.broadcast_cursor = last.isEmpty() ? after : last;
                done = false;
                break;
            }
            run.budget.Take();
            last = file;
            name = file.toUpper();
            TPlant_Delivery delivery(wolk, u"broadcast "_s + file);
            delivery.Set_Content(folder + file);
            for (const auto& entry : wolk.Lst_Comm_Plants) {
                const int plant = Plant_Of(entry);
                if (delivery.Taken_Before(plant)) continue;
                if (delivery.Copy(folder + file, file, plant))
                    wolk.Log_srv(u"file "_s + name + u"sent to plant:"_s + Num(plant), u"SEND_FILES"_s);
            }
            // A file that some plant could not take stays for the next run, for those plants.
            const QSet<QString> written = sync.Take_Written_Folders();
            if (delivery.Finish(u"Broadcast"_s, file)) sent.push_back({file, written});
        }
        remove_sent();
    } catch (const std::exception& e) {
        const QString text = u"Error on Broadcast files:"_s + name + u',' + Exception_Text(e);
        try {
            remove_sent();
        } catch (...) {
        }
        Tables_Error(text);
    } catch (...) {
        const QString text = u"Error on Broadcast files:"_s + name + u",unknown exception"_s;
        try {
            remove_sent();
        } catch (...) {
        }
        Tables_Error(text);
    }
    return done;
}

// ---- the run ----

// Exec_Comm_Req runs after the request files, Delete_Cancelled_Temp_Tickets after the
// temporary tickets, each whenever its step comes.
bool Run_Backlog_Step(TRun& run, int step)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    switch (step) {
    case Step_Temp_Tickets: {
        const bool done = wolk.SDT_XML_E <= 0 || Export_Temp_Tickets(run);
        Delete_Cancelled_Temp_Tickets(run);
        return done;
    }
    case Step_Requests: {
        // Only what was handed out runs: a request added meanwhile waits for its file.
        QSet<int> handed_over;
        const bool hand_out = wolk.comm_req_xnl_e > 0;
        const bool done = !hand_out || Send_Comm_Requests(run, handed_over);
        Exec_Comm_Req(0, wolk.Comm_Dir, hand_out ? &handed_over : nullptr, run.look);
        return done;
    }
    case Step_Customers: return wolk.Cust_XML_E <= 0 || Export_Customers(run);
    case Step_Contracts: return wolk.CONTRACT_XML_E <= 0 || Export_Contracts(run);
    case Step_Sites: return wolk.site_xml_e <= 0 || Export_Sites(run);
    case Step_Work_Plans: return wolk.truck_work_plan_exp_tbl <= 0 || Export_Work_Plans(run);
    case Step_Orders: return wolk.Order_XML_E_long <= 0 || Export_Orders(run);
    default: return Broadcast_Files(run);
    }
}

// Steps 1 to 12 after the import, the cancelled active orders last.
void Import_And_Export(TRun& run)
{
    TFrm_Wolk_Main& wolk = run.wolk;
    Do_Import(wolk);
    // An idle run reads in one transaction.
    TRead_Scope look(Main_Connection());
    run.look = &look;
    // In their order, unless the last run stopped in one of them: then from the step after it.
    // A step that the budget leaves no row for waits for the next run.
    const int first = std::exchange(run.state.next_step, Step_Temp_Tickets);
    for (int i = 0; i < Backlog_Steps; ++i) {
        const int step = (first + i) % Backlog_Steps;
        if (run.budget.Spent()) {
            run.state.next_step = step;
            break;
        }
        bool done = false;
        try {
            done = Run_Backlog_Step(run, step);
        } catch (...) {
            run.state.next_step = (step + 1) % Backlog_Steps;
            throw;
        }
        if (!done) {
            run.state.next_step = (step + 1) % Backlog_Steps;
            break;
        }
    }
    // The delete takes the write lock: it runs when there is a row for it (a row cancelled
    // after the look goes with the next run, as one cancelled after the delete would).
    const QString cancelled_rows = u" from ZU_ACTIVE_ORDER  Where ACO_ACTIVE = 'C'"_s;
    TSql_Statement cancelled(Main_Connection().Dialect().Select_First(1, u"1"_s + cancelled_rows), Main_Db_Name);
    cancelled.Query().Open();
    if (cancelled.Query().IsEmpty()) return;
    look.End();
    TSql_Statement(u" Delete"_s + cancelled_rows, Main_Db_Name).Exec();
}

void Log_Run_Error(TFrm_Wolk_Main& wolk, const QString& text) noexcept
{
    try {
        wolk.Log_srv(u"IMPORT EXPORT ERROR"_s, u"WOLK"_s);
        Write_Err_Log(u"IMPORT EXPORT ERROR Exeption:"_s + text, Job_Exchange);
    } catch (...) {
    }
}

}  // namespace

void Timer_Xml_Import_ExportTimer(TFrm_Wolk_Main& wolk)
{
    // Each folder is resolved and listed once in a run, not once per file.
    TPath_Cache_Scope paths;
    TRun run{wolk, Kept_On<TJob_State>(wolk, u"qv_exchange_job_state"_s), TRun_Budget()};
    try {
        Import_And_Export(run);
    } catch (const std::exception& e) {
        Log_Run_Error(wolk, Exception_Log_Text(e));
    } catch (...) {
        Log_Run_Error(wolk, u"unknown exception"_s);
    }
}

void Install_Exchange_Job()
{
    Set_Job_Operation(Job_Exchange, [](TFrm_Wolk_Main& wolk) { Timer_Xml_Import_ExportTimer(wolk); });
}
