#pragma once

// The exchange job over a test tree: its plants, dispatchers, a recording export and a manual clock.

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

namespace Exchange_Job_Fixture {

constexpr int Sdt_Def = 11, Comm_Req_Def = 12, Cust_Def = 13, Contract_Def = 14, Site_Def = 15, Twp_Def = 16,
              Order_Long_Def = 17, Order_Short_Def = 18;

// The communicating plants; 13 has a folder on disk but is not in the list.
inline const std::vector<int> Comm_Plants = {3, 5, 12};
inline const std::vector<int> All_Plants = {3, 5, 12, 13};

// A customer-site relation row: walk-in branch, customer, site, destination, plant.
#define SITE_DISTANCE                                                                                                  \
    "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM) "             \
    "values "

struct TExport_Call {
    int definition;
    QStringList params;
    QString file_name;
};

inline void Insert_Destination(int line, const QString& description, int plant, int master)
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
        Set_Folder_Sync_Fault(nullptr);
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
    QSet<QString> failing;                          // names whose export writes nothing
    QHash<QString, QByteArray> content;             // what the export writes, by name
    std::function<void(const QString&)> on_export;  // runs at each export
};

}  // namespace Exchange_Job_Fixture
