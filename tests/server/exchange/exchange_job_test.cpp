#include "server/exchange/exchange_job.h"

#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/whole_file.h"

#include "server/exchange/exchange_files.h"
#include "transfer/xml/xml_export.h"
#include "dictionary/engine/screen_engine.h"

#include "tests/support/db_env.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Sdt_Def = 11, Comm_Req_Def = 12, Cust_Def = 13, Contract_Def = 14, Site_Def = 15, Twp_Def = 16,
              Order_Long_Def = 17, Order_Short_Def = 18;

// The communicating plants; 13 has a folder on disk but is not in the list.
const std::vector<int> Comm_Plants = {3, 5, 12};
const std::vector<int> All_Plants = {3, 5, 12, 13};

// A customer-site relation row: walk-in branch, customer, site, destination, plant.
#define SITE_DISTANCE                                                                                  \
    "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM) " \
    "values "

struct TExport_Call {
    int definition;
    QStringList params;
    QString file_name;
};

void Insert_Destination(int line, const QString& description, int plant, int master)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, :L, :D, :X)");
    q.ParamByName("L").SetAsInteger(line);
    q.ParamByName("D").SetAsString(description);
    q.ParamByName("X").SetAsStringAscii(Pack({{1, QString::number(plant)}, {5, QString::number(master)}}));
    q.ExecSQL();
}

// An exchange tree with plants 3, 5 and 12 communicating, dispatchers of table 3208 (master 20
// with sons 21 and 22; line 7 at plant 12, line 8 at plant 13), a fake export that writes the
// file unless told to fail, and a clock half a day into a day well after the files' times.
class ExchangeJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3208, 'TRAN TABLE', 70);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (70, 1, 'PLANT', 1, 1, 4), (70, 2, 'MASTER_DISPATCHER', 1, 5, 4);
insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (3, 1), (5, 1), (12, 1), (13, 1);
)");
        Insert_Destination(7, "G seven", 12, 0);
        Insert_Destination(8, "H eight", 13, 0);
        Insert_Destination(20, "A master", 12, 20);
        Insert_Destination(21, "B son", 3, 20);
        Insert_Destination(22, "C son", 5, 20);

        main.Comm_Dir = "C:" + QString(env.Path("comm")).replace('/', '\\');
        for (int plant : Comm_Plants) {
            auto p = std::make_unique<TObj_Plant>();
            p->plant = plant;
            main.Lst_Comm_Plants.Add(QString::number(plant), std::move(p));
        }
        Make_Folders();
        main.SDT_XML_E = Sdt_Def;
        main.comm_req_xnl_e = Comm_Req_Def;
        main.Cust_XML_E = Cust_Def;
        main.CONTRACT_XML_E = Contract_Def;
        main.site_xml_e = Site_Def;
        main.truck_work_plan_exp_tbl = Twp_Def;
        main.Order_XML_E_long = Order_Long_Def;
        main.Order_XML_E_short = Order_Short_Def;

        Set_Export_Xml_By_Def([this](int def, const QStringList& params, const QString& folder, const QString& name) {
            exports.push_back({def, params, name});
            if (on_export) on_export(name);
            if (failing.contains(name)) return false;
            QFile f(folder + name);
            return f.open(QIODevice::WriteOnly) && f.write(content.value(name, "<DRXDb/>")) > 0;
        });
    }
    void TearDown() override
    {
        Set_Export_Xml_By_Def(nullptr);
        Set_Do_Import(nullptr);
        Set_Whole_File_Fault(nullptr);
        Reset_Code_Table_Caches();
    }

    void Make_Folders() const
    {
        for (int plant : All_Plants) QDir().mkpath(env.Path("comm/P" + QString::number(plant) + "/XMT"));
        QDir().mkpath(env.Path("comm/Temp"));
        QDir().mkpath(env.Path("comm/Xmt"));
    }
    QString Xmt(int plant) const { return env.Path("comm/P" + QString::number(plant) + "/XMT"); }
    // Empties every outgoing folder.
    void Clear_Plant_Folders() const
    {
        for (int plant : All_Plants) QDir(Xmt(plant)).removeRecursively();
        Make_Folders();
    }
    // Plants whose outgoing folder holds the file.
    std::vector<int> Receivers(const QString& name) const
    {
        std::vector<int> out;
        for (int plant : All_Plants)
            if (QFile::exists(Xmt(plant) + "/" + name)) out.push_back(plant);
        return out;
    }
    QStringList Staged() const { return QDir(env.Path("comm/Temp")).entryList(QDir::Files); }
    // Every entry of a folder, hidden ones included.
    QStringList Entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    // The plant collects its files: the names it found, its folder empty again.
    QStringList Collect(int plant) const
    {
        const QStringList names = QDir(Xmt(plant)).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) QFile::remove(Xmt(plant) + "/" + name);
        return names;
    }
    // Customers first to last, each related to every plant.
    void Seed_Customers(int first, int last) const
    {
        env.Exec_Raw(QString("with recursive N(I) as (select %1 union all select I + 1 from N where I < %2) "
                             "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) select I, 0 from N; "
                             "with recursive N(I) as (select %1 union all select I + 1 from N where I < %2) "
                             "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, "
                             "SID_PLANT_NUM) select 0, I, -1, 0, 0 from N;")
                         .arg(first)
                         .arg(last));
    }
    int Errors_With(const QString& text, int from = 0) const
    {
        return static_cast<int>(env.Error_Log().mid(from).filter(text).size());
    }
    static QString Value(const QString& sql) { return Sql_Value(sql).toString(); }
    // The R-file name part of the clock: day number and 1/100000 days.
    static QString Stamp() { return QString::number(Day) + "_50000"; }
    std::vector<QString> Exported() const
    {
        std::vector<QString> out;
        for (const TExport_Call& c : exports) out.push_back(c.file_name);
        return out;
    }

    void Run() { Timer_Xml_Import_ExportTimer(main); }

    // The transfer library's own export of temporary tickets (definition 11), its failures in
    // the error log, while the returned engine lives.
    std::shared_ptr<TFrmManagScreen> Use_Real_Temp_Ticket_Export()
    {
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBL_SQL, TBD_RT_VIEW_GRP)
  values (60, 'ZU_SHD_TEMP', 'SQL TABLE', 0, 'SHD_TEMP', 0);
insert into ZUVALUES (TABLEID, LINEID, DATA)
  values (60, 1, 'select * from ZU_SHD_TEMP where SDT_DISPATCHER = [&0] and SDT_DATE = [&1]');
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY) values
  (-60, 1, 'SDT_DISPATCHER', 1, 'T'), (-60, 2, 'SDT_DATE', 1, 'T');
insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (11, 60);
)");
        Set_Export_Xml_By_Def(nullptr);
        Value_Err_Msg_Mode = 1;
        return std::shared_ptr<TFrmManagScreen>(new TFrmManagScreen, [](TFrmManagScreen* engine) {
            delete engine;
            Value_Err_Msg_Mode = 0;
        });
    }

    static inline const int Day = Day_Number(System_Now()) + 2;
    TDb_Env env;
    TMessage_Capture messages;
    TManual_Clock clock{Day + 0.5};
    TFrm_Wolk_Main main;
    std::vector<TExport_Call> exports;
    QSet<QString> failing;                            // names whose export writes nothing
    QHash<QString, QByteArray> content;               // what the export writes, by name
    std::function<void(const QString&)> on_export;  // runs at each export
};

// ---- temporary tickets ----

TEST_F(ExchangeJob, TempTicketGoesToItsRequestedPlant)
{
    struct TCase {
        const char* name;
        int req_plant;
        int want_req_plant;
        std::vector<int> receivers;
    };
    const TCase cases[] = {
        {.name = "dispatcher line 7 at plant 12", .req_plant = -7, .want_req_plant = 12, .receivers = {12}},
        {.name = "plant 5", .req_plant = 5, .want_req_plant = 5, .receivers = {5}},
        // line 8's plant 13 does not communicate: only marked
        {.name = "dispatcher at a plant off line", .req_plant = -8, .want_req_plant = 13, .receivers = {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(QString("delete from ZU_SHD_TEMP; insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, "
                             "SDT_REQ_PLANT, SDT_SHD_PLANT) values (4, 5001, %1, 0);")
                         .arg(c.req_plant));
        Clear_Plant_Folders();
        exports.clear();

        Run();

        EXPECT_EQ(Receivers("P4_5001.XML"), c.receivers);
        EXPECT_EQ(Value("select SDT_REQ_PLANT from ZU_SHD_TEMP"), QString::number(c.want_req_plant));
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
        if (!c.receivers.empty()) {
            ASSERT_EQ(exports.size(), 1u);
            EXPECT_EQ(exports[0].definition, Sdt_Def);
            EXPECT_EQ(exports[0].params, QStringList({"4", "5001"}));
        }
    }
}

// A requested plant at or below -999999999 marks a ticket that is not to be sent: the row is
// left as it is, neither resolved as a dispatcher nor marked sent.
TEST_F(ExchangeJob, TempTicketAtOrBelowTheNotToSendMarkIsLeftAsItIs)
{
    struct TCase {
        int req_plant;
        int want_req_plant;
        int want_shd_plant;
    };
    const TCase cases[] = {
        {.req_plant = -999999999, .want_req_plant = -999999999, .want_shd_plant = 0},
        {.req_plant = -1000000000, .want_req_plant = -1000000000, .want_shd_plant = 0},
        // one above: a dispatcher line that does not exist, so plant 0, only marked
        {.req_plant = -999999998, .want_req_plant = 0, .want_shd_plant = -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.req_plant);
        env.Exec_Raw(QString("delete from ZU_SHD_TEMP; insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, "
                             "SDT_REQ_PLANT, SDT_SHD_PLANT) values (4, 5001, %1, 0);")
                         .arg(c.req_plant));
        exports.clear();

        Run();

        EXPECT_EQ(Exported(), std::vector<QString>());
        EXPECT_EQ(Value("select SDT_REQ_PLANT from ZU_SHD_TEMP"), QString::number(c.want_req_plant));
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), QString::number(c.want_shd_plant));
    }
}

TEST_F(ExchangeJob, CancelledTempTicketsAndActiveOrdersAreRemoved)
{
    env.Exec_Raw(R"(
insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_BATCH_TERMINAL) values
  (1, 10, -999999999), (1, 11, -20000), (1, 12, -5000);
insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE) values (1, 10, 1), (1, 11, 1), (1, 12, 1);
insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME) values (1, 10), (1, 11), (1, 12);
insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_ACTIVE) values (1, 1, 'C'), (1, 2, 'T');
)");
    Run();

    // Below -10000 the additions and mix rows go; only -999999999 loses the ticket row too.
    EXPECT_EQ(Value("select group_concat(SDT_DATE) from (select SDT_DATE from ZU_SHD_TEMP order by 1)"), "11,12");
    EXPECT_EQ(Value("select group_concat(SDAT_DATETIME) from ZU_SHDT_ADDITION"), "12");
    EXPECT_EQ(Value("select group_concat(MCT_DATETIME) from ZU_TEMP_MIX_COMP"), "12");
    EXPECT_EQ(Value("select group_concat(ACO_NUMBER) from ZU_ACTIVE_ORDER"), "2");
}

// ---- communication requests ----

TEST_F(ExchangeJob, RequestFileGoesToTheStationsPlants)
{
    struct TCase {
        int station;
        std::vector<int> receivers;
    };
    const TCase cases[] = {
        {.station = 0, .receivers = {3, 5, 12}},
        {.station = 5, .receivers = {5}},
        {.station = 99, .receivers = {}},  // not communicating
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.station);
        env.Exec_Raw(QString("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) "
                             "values (77, %1, 2011, '40');")
                         .arg(c.station));
        Clear_Plant_Folders();
        exports.clear();

        Run();

        const QString name = "R77_" + Stamp() + ".XML";
        EXPECT_EQ(Exported(), std::vector<QString>({name}));
        EXPECT_EQ(exports[0].definition, Comm_Req_Def);
        EXPECT_EQ(exports[0].params, QStringList({"77"}));
        EXPECT_EQ(Receivers(name), c.receivers);
        EXPECT_EQ(Staged(), QStringList());
        // executed after the export: a station-only request is closed
        EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");
    }
}

// A request that another program adds while the requests are handed out waits for the next
// run: it is not closed before its file went out.
TEST_F(ExchangeJob, RequestAddedDuringTheHandOutWaitsForItsFile)
{
    env.Exec_Raw("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) values (77, 5, 2011, '40');");
    on_export = [](const QString& name) {
        if (name.startsWith("R77_"))
            Exec_Sql("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) values (78, 5, 2011, '41')");
    };
    Run();
    EXPECT_EQ(Value("select group_concat(CRQ_NUMBER) from ZU_COMM_REQ"), "78");

    on_export = nullptr;
    Run();
    EXPECT_EQ(Receivers("R78_" + Stamp() + ".XML"), std::vector<int>({5}));
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");
}

// ---- customers ----

TEST_F(ExchangeJob, CustomerGoesToItsPlantsExceptTheOneItCameFrom)
{
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (40, 3);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 40, -1, 0, 0);
)");
    Run();

    EXPECT_EQ(Receivers("C40.XML"), std::vector<int>({5, 12}));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    EXPECT_EQ(Staged(), QStringList());
}

// A plant outside the customer's plants gets a request to ask for the customer, due ten days
// back, while COMM_REQ_XML is set; a supplier's plants count too.
TEST_F(ExchangeJob, CustomerOfSomePlantsQueuesARequestForTheOthers)
{
    Put_INI("CONCRETE", "COMM_REQ_XML", "7");
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS, SUPPLIER) values (41, 0, 'T');
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 41, -1, 0, 5), (-2, 41, 0, 0, 3);
)");
    Run();

    EXPECT_EQ(Receivers("C41.XML"), std::vector<int>({3, 5}));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    TDRXQVQuery q;
    q.SQL.SetText("select CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_DO from ZU_COMM_REQ");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CRQ_STATION").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("CRQ_OP_CODE").AsInteger(), 2011);
    EXPECT_EQ(q.FieldByName("CRQ_PARAM1").AsString(), "41");
    EXPECT_NEAR(q.FieldByName("CRQ_DO").AsDateTime(), Day + 0.5 - 10, 1e-6);
}

// A plant's change that arrives between the read and the mark stays marked for sending: the
// customer goes out again at the next run, not back to that plant.
TEST_F(ExchangeJob, CustomerChangedBetweenReadAndMarkIsNotLost)
{
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (40, 0), (41, 0);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 40, -1, 0, 0), (0, 41, -1, 0, 0);
)");
    on_export = [](const QString& name) {
        if (name == "C40.XML") Exec_Sql("update ZU_SUP_CUS set CST_XMT_STATUS = 3 where SUPPLIER_CUSTOMER_CODE = 41");
    };
    Run();
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 41"), "3");

    on_export = nullptr;
    Clear_Plant_Folders();
    Run();
    EXPECT_EQ(Receivers("C41.XML"), std::vector<int>({5, 12}));
    EXPECT_EQ(Receivers("C40.XML"), std::vector<int>());
    EXPECT_EQ(Value("select group_concat(CST_XMT_STATUS) from ZU_SUP_CUS"), "-1,-1");
}

// ---- what is marked without a file, and what stays ----

TEST_F(ExchangeJob, RowsWithoutPlantsAreMarkedWithoutAFile)
{
    struct TCase {
        const char* name;
        const char* seed;
        const char* mark_sql;
        const char* want_mark;
    };
    const TCase cases[] = {
        {.name = "customer without relations",
         .seed = "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (42, 0)",
         .mark_sql = "select CST_XMT_STATUS from ZU_SUP_CUS",
         .want_mark = "-1"},
        {.name = "site without relations",
         .seed = "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_XMT_STATUS) "
                 "values (0, 42, 1, 0)",
         .mark_sql = "select SITE_XMT_STATUS from ZU_SITES",
         .want_mark = "-1"},
        {.name = "work plan at 1000000000",
         .seed = "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_DISPATCHER, TWP_XMT_STATUS) "
                 "values (70, 0, 21, 1000000000)",
         .mark_sql = "select TWP_XMT_STATUS from ZU_TRC_WORK_PLAN",
         .want_mark = "-1"},
        // a contract of no branch without relations waits as it is
        {.name = "contract without relations",
         .seed = "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) values (60, 0, 42, 0)",
         .mark_sql = "select CTR_XMT_STATUS from ZU_CONTRACTS",
         .want_mark = "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(QString(c.seed) + ";");
        exports.clear();

        Run();

        EXPECT_EQ(Exported(), std::vector<QString>());
        EXPECT_EQ(Value(c.mark_sql), c.want_mark);
    }
}

TEST_F(ExchangeJob, ContractsSitesAndWorkPlansReachTheirPlants)
{
    Put_INI("CONCRETE", "COMM_REQ_XML", "7");
    struct TCase {
        const char* name;
        const char* seed;
        const char* file;
        std::vector<int> receivers;
        const char* requests = "";  // queued: op/station/parameter
    };
    const TCase cases[] = {
        {.name = "contract of branch 5, whatever its relations",
         .seed = "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) values (60, 5, 0, 0);"
                 SITE_DISTANCE "(0, 60, -2, 0, 0)",
         .file = "L60.XML",
         .receivers = {5}},
        {.name = "contract related through its customer",
         .seed = "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) values (61, 0, 43, 0);"
                 SITE_DISTANCE "(0, 43, -1, 0, 12)",
         .file = "L61.XML",
         .receivers = {12},
         .requests = "2013/3/61,2013/5/61"},
        {.name = "site changed by plant 5",
         .seed = "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_XMT_STATUS) "
                 "values (0, 44, 2, 5); " SITE_DISTANCE "(0, 44, -1, 0, 0)",
         .file = "E0_44_2.XML",
         .receivers = {3, 12}},
        // the sons of dispatcher 21's master 20, line 22 (the former mark) left out
        {.name = "work plan",
         .seed = "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_DISPATCHER, TWP_XMT_STATUS) "
                 "values (70, 1, 21, 22)",
         .file = "W70_1.XML",
         .receivers = {3, 12}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(QString(c.seed) + "; delete from ZU_COMM_REQ;");
        Clear_Plant_Folders();

        Run();

        EXPECT_EQ(Receivers(c.file), c.receivers);
        EXPECT_EQ(Staged(), QStringList());
        EXPECT_EQ(Value("select group_concat(CRQ_OP_CODE || '/' || CRQ_STATION || '/' || CRQ_PARAM1) "
                        "from (select * from ZU_COMM_REQ order by CRQ_STATION)"),
                  c.requests);
    }
    EXPECT_EQ(Value("select group_concat(CTR_XMT_STATUS) from ZU_CONTRACTS"), "-1,-1");
    EXPECT_EQ(Value("select SITE_XMT_STATUS from ZU_SITES"), "-1");
    EXPECT_EQ(Value("select TWP_XMT_STATUS from ZU_TRC_WORK_PLAN"), "-1");
}

// ---- orders ----

TEST_F(ExchangeJob, OrdersGoToTheSonsOrTheBrothers)
{
    struct TCase {
        const char* update_center;
        int dispatcher;
        int definition;
        std::vector<int> receivers;
    };
    const TCase cases[] = {
        // a son: its brothers are the sons of master 20, itself (plant 3) included for 'D' and 'F'
        {.update_center = "D", .dispatcher = 21, .definition = Order_Short_Def, .receivers = {3, 5, 12}},
        {.update_center = "E", .dispatcher = 21, .definition = Order_Short_Def, .receivers = {5, 12}},
        {.update_center = "F", .dispatcher = 21, .definition = Order_Long_Def, .receivers = {3, 5, 12}},
        {.update_center = "G", .dispatcher = 21, .definition = Order_Long_Def, .receivers = {5, 12}},
        // the master: every son, its own line included
        {.update_center = "E", .dispatcher = 20, .definition = Order_Short_Def, .receivers = {3, 5, 12}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.update_center) + " " + std::to_string(c.dispatcher));
        env.Exec_Raw(QString("delete from ZU_ORDERS; insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_DISPATCHER, "
                             "COR_UPDATE_CENTER) values (5, 80, %1, '%2');")
                         .arg(c.dispatcher)
                         .arg(c.update_center));
        Clear_Plant_Folders();
        exports.clear();

        Run();

        ASSERT_EQ(Exported(), std::vector<QString>({"O5_80.XML"}));
        EXPECT_EQ(exports[0].definition, c.definition);
        EXPECT_EQ(Receivers("O5_80.XML"), c.receivers);
        EXPECT_EQ(Value("select COR_UPDATE_CENTER from ZU_ORDERS"), "T");
    }
}

// ---- broadcast ----

TEST_F(ExchangeJob, BroadcastReachesEveryPlantUnderItsOwnName)
{
    env.Write_File("comm/Xmt/a_1.xml", "new");
    env.Write_File("comm/Xmt/B2.XML", "b");
    env.Write_File("comm/P5/XMT/A_1.XML", "old");  // the same name in other letters is replaced
    env.Write_File("comm/Xmt/.C3.XML.77-1.part", "being written");  // not taken

    Run();

    EXPECT_EQ(Entries(env.Path("comm/Xmt")), QStringList{".C3.XML.77-1.part"});
    for (int plant : All_Plants) EXPECT_FALSE(Entries(Xmt(plant)).join(',').contains("C3")) << plant;

    EXPECT_EQ(Receivers("a_1.xml"), std::vector<int>({3, 12}));
    EXPECT_EQ(env.Read_File("comm/P5/XMT/A_1.XML"), "new");
    EXPECT_FALSE(QFile::exists(Xmt(5) + "/a_1.xml"));
    EXPECT_EQ(Receivers("B2.XML"), Comm_Plants);
    EXPECT_EQ(main.lbx_broadcast.Items(), QStringList({"a_1.xml", "B2.XML"}));
}

// A name is one file, whatever it holds: a comma, blanks.
TEST_F(ExchangeJob, BroadcastFileNamedWithACommaOrBlanksGoesOutWhole)
{
    env.Write_File("comm/Xmt/a,b.xml", "c");
    env.Write_File("comm/Xmt/ two words .xml", "d");

    Run();

    EXPECT_EQ(Receivers("a,b.xml"), Comm_Plants);
    EXPECT_EQ(Receivers(" two words .xml"), Comm_Plants);
    EXPECT_EQ(QDir(env.Path("comm/Xmt")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(main.lbx_broadcast.Items(), QStringList({" two words .xml", "a,b.xml"}));
}

// ---- failures ----

// A file that does not reach a plant leaves its row marked for sending, reported; the next
// run sends it.
TEST_F(ExchangeJob, FailedExportOrCopyLeavesTheRowForTheNextRun)
{
    struct TCase {
        const char* name;
        const char* seed;
        const char* file;  // %S: the request stamp
        const char* mark_sql;
        const char* unsent;
        const char* sent;
        std::vector<int> receivers;
    };
    const TCase cases[] = {
        {.name = "temporary ticket",
         .seed = "insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) values (4, 5001, 12, 0)",
         .file = "P4_5001.XML",
         .mark_sql = "select SDT_SHD_PLANT from ZU_SHD_TEMP",
         .unsent = "0",
         .sent = "-1",
         .receivers = {12}},
        {.name = "request",
         .seed = "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) values (77, 0, 2011, '40')",
         .file = "R77_%S.XML",
         .mark_sql = "select count(*) from ZU_COMM_REQ",
         .unsent = "1",
         .sent = "0",
         .receivers = {3, 5, 12}},
        {.name = "customer",
         .seed = "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (40, 0);"
                 SITE_DISTANCE "(0, 40, -1, 0, 0)",
         .file = "C40.XML",
         .mark_sql = "select CST_XMT_STATUS from ZU_SUP_CUS",
         .unsent = "0",
         .sent = "-1",
         .receivers = {3, 5, 12}},
        {.name = "contract",
         .seed = "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) values (60, 12, 0, 0)",
         .file = "L60.XML",
         .mark_sql = "select CTR_XMT_STATUS from ZU_CONTRACTS",
         .unsent = "0",
         .sent = "-1",
         .receivers = {12}},
        {.name = "site",
         .seed = "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_XMT_STATUS) "
                 "values (0, 40, 2, 0); " SITE_DISTANCE "(0, 40, -1, 0, 0)",
         .file = "E0_40_2.XML",
         .mark_sql = "select SITE_XMT_STATUS from ZU_SITES",
         .unsent = "0",
         .sent = "-1",
         .receivers = {3, 5, 12}},
        {.name = "work plan",
         .seed = "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_DISPATCHER, TWP_XMT_STATUS) "
                 "values (70, 0, 21, 0)",
         .file = "W70_0.XML",
         .mark_sql = "select TWP_XMT_STATUS from ZU_TRC_WORK_PLAN",
         .unsent = "0",
         .sent = "-1",
         .receivers = {3, 5, 12}},
        {.name = "order",
         .seed = "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_DISPATCHER, COR_UPDATE_CENTER) values (5, 80, 21, 'D')",
         .file = "O5_80.XML",
         .mark_sql = "select COR_UPDATE_CENTER from ZU_ORDERS",
         .unsent = "D",
         .sent = "T",
         .receivers = {3, 5, 12}},
    };
    enum class TFailure { Export_Writes_Nothing, Plant_Folder_Missing };
    for (const TFailure failure : {TFailure::Export_Writes_Nothing, TFailure::Plant_Folder_Missing}) {
        for (const TCase& c : cases) {
            const bool no_file = failure == TFailure::Export_Writes_Nothing;
            SCOPED_TRACE(std::string(c.name) + (no_file ? ", export writes nothing" : ", plant 12 cannot take it"));
            env.Exec_Raw("delete from ZU_SHD_TEMP; delete from ZU_COMM_REQ; delete from ZU_SUP_CUS; "
                         "delete from ZU_CONTRACTS; delete from ZU_SITES; delete from ZU_SITE_DISTANCE; "
                         "delete from ZU_TRC_WORK_PLAN; delete from ZU_ORDERS; " +
                         QString(c.seed) + ";");
            Clear_Plant_Folders();
            const QString file = QString(c.file).replace("%S", Stamp());
            if (no_file) failing = {file};
            else QDir(Xmt(12)).removeRecursively();
            const int errors_before = env.Error_Log().size();

            Run();

            EXPECT_EQ(Value(c.mark_sql), c.unsent);
            const QString errors = env.Error_Log().mid(errors_before).join('\n');
            EXPECT_TRUE(errors.contains("kept for the next run: " + file)) << errors.toStdString();
            if (no_file) {
                EXPECT_EQ(Receivers(file), std::vector<int>());
            }

            failing.clear();
            Make_Folders();
            Run();

            EXPECT_EQ(Value(c.mark_sql), c.sent);
            EXPECT_EQ(Receivers(file), c.receivers);
            EXPECT_EQ(Staged(), QStringList());
        }
    }
}

// The requests queued for a row and its mark are one: a mark that fails queues nothing, and
// the next run queues each request once.
TEST_F(ExchangeJob, FailedMarkQueuesNoRequests)
{
    Put_INI("CONCRETE", "COMM_REQ_XML", "7");
    struct TCase {
        const char* name;
        const char* seed;
        const char* table;
        const char* mark_sql;
        const char* requests;
    };
    const TCase cases[] = {
        {.name = "customer",
         .seed = "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (41, 0);"
                 SITE_DISTANCE "(0, 41, -1, 0, 5)",
         .table = "ZU_SUP_CUS",
         .mark_sql = "select CST_XMT_STATUS from ZU_SUP_CUS",
         .requests = "2011/3/41,2011/12/41"},
        {.name = "contract",
         .seed = "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) values (61, 0, 43, 0);"
                 SITE_DISTANCE "(0, 43, -1, 0, 12)",
         .table = "ZU_CONTRACTS",
         .mark_sql = "select CTR_XMT_STATUS from ZU_CONTRACTS",
         .requests = "2013/3/61,2013/5/61"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_SUP_CUS; delete from ZU_CONTRACTS; delete from ZU_SITE_DISTANCE; "
                     "delete from ZU_COMM_REQ; " + QString(c.seed) + ";");
        env.Exec_Raw(QString("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end;")
                         .arg(c.table));
        Run();
        EXPECT_EQ(Value(c.mark_sql), "0");
        EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");

        env.Exec_Raw("drop trigger refuse;");
        Run();
        EXPECT_EQ(Value(c.mark_sql), "-1");
        EXPECT_EQ(Value("select group_concat(CRQ_OP_CODE || '/' || CRQ_STATION || '/' || CRQ_PARAM1) "
                        "from (select * from ZU_COMM_REQ order by CRQ_STATION)"),
                  c.requests);
    }
}

TEST_F(ExchangeJob, BroadcastFileThatAPlantCannotTakeStays)
{
    env.Write_File("comm/Xmt/B2.XML", "b");
    QDir(Xmt(12)).removeRecursively();

    Run();
    EXPECT_EQ(Receivers("B2.XML"), std::vector<int>({3, 5}));
    EXPECT_TRUE(QFile::exists(env.Path("comm/Xmt/B2.XML")));

    Make_Folders();
    Run();
    EXPECT_EQ(Receivers("B2.XML"), Comm_Plants);
    EXPECT_FALSE(QFile::exists(env.Path("comm/Xmt/B2.XML")));
}

// An exception before the broadcast ends the run with the job's error line.
TEST_F(ExchangeJob, ExceptionEndsTheRun)
{
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    env.Write_File("comm/Xmt/B2.XML", "b");
    Set_Do_Import([](TFrm_Wolk_Main&) { throw EDrxError("import broke"); });

    Run();

    const QString errors = env.Error_Log().join('\n');
    EXPECT_TRUE(errors.contains("IMPORT EXPORT ERROR Exeption:import broke Code : 99978")) << errors.toStdString();
    EXPECT_TRUE(main.lbx_console.Items().join('\n').contains("IMPORT EXPORT ERROR"));
    EXPECT_EQ(Exported(), std::vector<QString>());
    EXPECT_EQ(Receivers("B2.XML"), std::vector<int>());
}

// ---- files that appear whole ----

// With the real export, a write that fails straight into a plant's folder or into the
// broadcast folder leaves no file there (neither the target nor a temporary one), the row stays
// to send, and the broadcast that follows copies nothing.
TEST_F(ExchangeJob, FailedWriteLeavesNothingForAPlantOrTheBroadcast)
{
    const auto engine = Use_Real_Temp_Ticket_Export();
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    struct TCase {
        const char* name;
        TWhole_File_Fault fault;
    };
    const TCase cases[] = {
        {.name = "full folder", .fault = [](const QString&) { return ENOSPC; }},
        {.name = "save raises", .fault = [](const QString&) -> int { throw EDrxError("save broke"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Whole_File_Fault(c.fault);

        EXPECT_FALSE(Export_Xml_By_Def(Sdt_Def, {"4", "5001"}, Broadcast_Folder(main.Comm_Dir), "P4_5001.XML"));
        Run();  // the temporary ticket straight into plant 12's folder

        EXPECT_EQ(Entries(env.Path("comm/Xmt")), QStringList());
        EXPECT_EQ(Entries(Xmt(12)), QStringList());
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "0");

        Set_Whole_File_Fault(nullptr);
        Run();  // the broadcast that follows has nothing to send

        for (int plant : {3, 5}) EXPECT_EQ(Entries(Xmt(plant)), QStringList()) << plant;
        EXPECT_EQ(Entries(Xmt(12)), QStringList{"P4_5001.XML"});
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
        env.Exec_Raw("update ZU_SHD_TEMP set SDT_SHD_PLANT = 0;");
        Clear_Plant_Folders();
    }
}

// A temporary ticket that the real export cannot place in its plant's folder is reported once,
// not at every run, and goes out once the plant takes files again.
TEST_F(ExchangeJob, TempTicketForAFullPlantFolderIsReportedOnce)
{
    const auto engine = Use_Real_Temp_Ticket_Export();
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    Set_Whole_File_Fault([this](const QString& target) { return target.startsWith(Xmt(12)) ? ENOSPC : 0; });

    for (int i = 0; i < 3; ++i) Run();

    EXPECT_EQ(Errors_With("P4_5001"), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(Entries(Xmt(12)), QStringList());
    EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "0");

    Set_Whole_File_Fault(nullptr);
    Run();
    EXPECT_EQ(Collect(12), QStringList{"P4_5001.XML"});
    EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
}

// A plant folder on a full file system takes no file: no customer is marked sent and no empty
// or partial file stays there; the other plants have theirs, and once there is space again
// every customer goes out whole. A small tmpfs where one can be mounted, and the write seam.
TEST_F(ExchangeJob, FullPlantFolderMarksNoCustomerSentAndKeepsNoEmptyFile)
{
    Seed_Customers(40, 44);
    for (const bool real_disk : {false, true}) {
        SCOPED_TRACE(real_disk ? "tmpfs" : "seam");
        std::unique_ptr<TFull_Disk> disk;
        if (real_disk) {
            disk = std::make_unique<TFull_Disk>(Xmt(5));
            if (!disk->Mounted()) continue;  // the seam case stands for it
        } else {
            Set_Whole_File_Fault([this](const QString& target) { return target.startsWith(Xmt(5)) ? ENOSPC : 0; });
        }

        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "0");
        QStringList left = Entries(Xmt(5));
        left.removeAll(TFull_Disk::Filler_Name);
        EXPECT_EQ(left, QStringList());
        for (int plant : {3, 12}) EXPECT_EQ(Collect(plant).size(), 5) << plant;

        if (disk) disk->Free();
        Set_Whole_File_Fault(nullptr);
        Run();

        EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "5");
        for (int code = 40; code <= 44; ++code)
            EXPECT_EQ(QFile(Xmt(5) + "/C" + QString::number(code) + ".XML").size(), 8) << code;
        for (int plant : {3, 12}) EXPECT_EQ(Collect(plant), QStringList()) << plant;
        Collect(5);
        env.Exec_Raw("update ZU_SUP_CUS set CST_XMT_STATUS = 0;");
    }
}

// A plant folder that is missing: the retry goes only to that plant, the others receive the
// file once; its failure is one error line per row however many runs it lasts, and again once
// the plant took a file and then failed. A request file is not sent again to the plants that
// took it, and the request runs once every plant has it.
TEST_F(ExchangeJob, MissingPlantFolderIsRetriedThereAloneAndReportedOnce)
{
    env.Exec_Raw("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) "
                 "values (77, 0, 2011, '40');");
    Seed_Customers(40, 40);
    QDir(Xmt(5)).removeRecursively();
    const int errors_before = static_cast<int>(env.Error_Log().size());
    QStringList to_3;
    for (int i = 0; i < 3; ++i) {
        Run();
        to_3 += Collect(3);
        Collect(12);
        clock.Advance_Secs(3);  // a request file of another name in each run
    }

    ASSERT_EQ(to_3.size(), 2) << to_3.join(',').toStdString();
    EXPECT_EQ(to_3.filter("C40.XML").size(), 1);
    EXPECT_EQ(to_3.filter(QRegularExpression("^R77_.*\\.XML$")).size(), 1);
    EXPECT_EQ(Errors_With("kept for the next run: C40.XML", errors_before), 1);
    EXPECT_EQ(Errors_With("kept for the next run: R77_", errors_before), 1);
    EXPECT_EQ(Errors_With("P5", errors_before), 2);
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "0");
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "1");

    Make_Folders();
    Run();
    EXPECT_EQ(Collect(3), QStringList());
    const QStringList to_5 = Collect(5);
    EXPECT_EQ(to_5.size(), 2);
    EXPECT_TRUE(to_5.contains("C40.XML"));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");

    // Plant 5 took files: a new failure of it is reported again, and everyone gets the file.
    QDir(Xmt(5)).removeRecursively();
    env.Exec_Raw("update ZU_SUP_CUS set CST_XMT_STATUS = 0;");
    Run();
    EXPECT_EQ(Errors_With("kept for the next run: C40.XML", errors_before), 2);
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
}

// A row whose content changed while a plant could not take it goes to every plant again.
TEST_F(ExchangeJob, ChangedRowWhileAPlantFailsGoesToEveryPlantAgain)
{
    Seed_Customers(40, 40);
    QDir(Xmt(5)).removeRecursively();
    Run();
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
    Run();
    EXPECT_EQ(Collect(3), QStringList());

    content["C40.XML"] = "<DRXDb><NEW/></DRXDb>";
    Run();
    EXPECT_EQ(Collect(3), QStringList{"C40.XML"});
    EXPECT_EQ(env.Read_File("comm/P12/XMT/C40.XML"), "<DRXDb><NEW/></DRXDb>");
}

// ---- bounded runs ----

// A run ends after 500 rows; the next starts with the steps the last one did not reach and
// goes on after the last row done, also when the rows before failed for a plant.
TEST_F(ExchangeJob, RunEndsAfterItsRowsAndTheNextGoesOnFromThere)
{
    Seed_Customers(1000, 1519);
    env.Exec_Raw("insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) "
                 "values (60, 3, 0, 0);");
    QDir(Xmt(5)).removeRecursively();  // every customer stays to send for plant 5

    Run();
    EXPECT_EQ(Collect(3).size(), 500);
    EXPECT_EQ(Value("select CTR_XMT_STATUS from ZU_CONTRACTS"), "0");

    exports.clear();
    Run();
    ASSERT_FALSE(exports.empty());
    EXPECT_EQ(exports.front().file_name, "L60.XML");
    const QStringList second = Collect(3);
    EXPECT_EQ(second.size(), 21);
    EXPECT_TRUE(second.contains("C1519.XML"));
    EXPECT_EQ(Value("select CTR_XMT_STATUS from ZU_CONTRACTS"), "-1");
}

// A run ends after five seconds by the clock, the rest goes in the next.
TEST_F(ExchangeJob, RunEndsAfterFiveSeconds)
{
    Seed_Customers(40, 47);
    on_export = [this](const QString&) { clock.Advance_Secs(1); };

    Run();
    EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "5");
    Run();
    EXPECT_EQ(Value("select count(*) from ZU_SUP_CUS where CST_XMT_STATUS = -1"), "8");
}

// A backlog of temporary tickets or requests that a plant keeps refusing fills every run's
// bound; the steps after them still get their turn and the contract goes out.
TEST_F(ExchangeJob, RefusedBacklogOfTheFirstStepsHoldsNoLaterStep)
{
    struct TCase {
        const char* name;
        const char* rows;
    };
    const TCase cases[] = {
        {.name = "temporary tickets",
         .rows = "insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) select 4, I, 5, 0 "
                 "from N;"},
        {.name = "requests",
         .rows = "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) select I, 5, 2011, '40' "
                 "from N;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(QString("delete from ZU_SHD_TEMP; delete from ZU_COMM_REQ; delete from ZU_CONTRACTS; "
                             "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) "
                             "values (60, 3, 0, 0); "
                             "with recursive N(I) as (select 1 union all select I + 1 from N where I < 1000) ") +
                     c.rows);
        QDir(Xmt(5)).removeRecursively();  // plant 5 takes none of them

        for (int i = 0; i < 3; ++i) Run();

        EXPECT_EQ(Value("select CTR_XMT_STATUS from ZU_CONTRACTS"), "-1");
        EXPECT_EQ(Collect(3), QStringList{"L60.XML"});
        Make_Folders();
    }
}

// A row whose work keeps raising ends the run, but holds neither the rest of its step nor the
// steps after it: the next run starts with those, tries the row once more, then passes it
// until the step's next pass.
TEST_F(ExchangeJob, RowThatKeepsRaisingHoldsNoOtherRowOrStep)
{
    Seed_Customers(40, 41);
    env.Exec_Raw("insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS) "
                 "values (60, 3, 0, 0);");
    on_export = [](const QString& name) {
        if (name == "C40.XML") throw EDrxError("row broke");
    };
    const QString raised = "IMPORT EXPORT ERROR Exeption:row broke";

    Run();
    Run();
    EXPECT_EQ(Errors_With(raised), 2);
    EXPECT_EQ(Collect(3), QStringList{"L60.XML"});
    EXPECT_EQ(Value("select CTR_XMT_STATUS from ZU_CONTRACTS"), "-1");

    Run();
    EXPECT_EQ(Errors_With(raised), 2);
    EXPECT_EQ(Collect(3), QStringList{"C41.XML"});
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 40"), "0");
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 41"), "-1");

    Run();  // the next pass tries the row again
    EXPECT_EQ(Errors_With(raised), 3);
}

TEST_F(ExchangeJob, InstalledAsJob99978)
{
    int imports = 0;
    Set_Do_Import([&imports](TFrm_Wolk_Main&) { ++imports; });
    Install_Exchange_Job();

    const TJob_Operation op = Job_Operation(99978);
    ASSERT_TRUE(op);
    op(main);
    EXPECT_EQ(imports, 1);
    Reset_Job_Table();
}

}  // namespace
