/*
 * Runs the start of the server against a temporary database filled with the demo rows: reading
 * settings, building the plant and dispatcher lists, upgrading the schema, creating the data
 * module and ending again. Most tests write an INI with Write_Settings, construct TFrm_Wolk_Main
 * and call InitializeForm or ShowmeTimerTimer, then look at its fields, the logs and the tables.
 * Others drive Upgrade_Db_Schema or TDM_DRX alone, to bring about failures and lost connections.
 * The modules are reached through globals such as DM_DRX and Main_Db_Object, and factories and
 * jobs are registered outside the window, so tests that set them reset them at their end.
 */
#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/exchange_job.h"
#include "server/host/dm_drx.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"


#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/bare_server.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QSqlDriver>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QByteArray Demo_Sql()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The settings of the demo INI that name transfer definitions ("Cust_XML_E=101", ...).
QByteArray Demo_Transfer_Settings()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/QV_WOLK.INI"));
    f.open(QIODevice::ReadOnly);
    QByteArray settings;
    // Skips lines whose first character is ';'. Trimming drops a carriage return too, so each
    // setting ends in a single newline.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.startsWith(';') && line.contains("_XML_E")) settings += line.trimmed() + '\n';
    return settings;
}

// A database with the demo rows and an INI naming the exchange folder; plant 1 has its folder.
class StartUp : public ::testing::Test {
protected:
    StartUp()
        : env(TDb_Path::Native, "tranfile=" QV_SOURCE_DIR "/demo/demo_translation.txt\n")
    {
    }
    void SetUp() override
    {
        env.Exec_Raw(QString::fromUtf8(Demo_Sql()));
        // Only plant 1 gets a folder here, which is why most tests find one communicating plant. A
        // test that needs plant 2 makes its folder before InitializeForm.
        QDir().mkpath(env.Path("comm/P1"));
        // Kept before a test rewrites the INI, so that each call of Write_Settings starts from the
        // same text and repeated calls in a loop do not add up.
        base_ini = env.Read_File("QV_WOLK.INI");
    }
    // Replaces the whole INI. The order matters: LOG_WOLK falls into the section that ends
    // base_ini, and the text in concrete goes last so that its keys belong to [CONCRETE]. Each
    // line passed in needs its own newline.
    void Write_Settings(const QByteArray& concrete)
    {
        QByteArray ini = base_ini;
        ini += "LOG_WOLK=" + env.Path("wolk.log").toUtf8() + "\n";
        ini += "[CONCRETE]\nCOMM_DIR=" + env.Path("comm").toUtf8() + "\n" + concrete;
        env.Write_Ini(ini);
    }
    TDb_Env env;
    QByteArray base_ini;
};

// A schema statement that fails: the upgrade cannot add columns to a view.
const char* const Menu_Lines_As_View = "drop table ZU_MENU_LINES; create view ZU_MENU_LINES as select 1 as MNL_ID;";

// Takes the version from the schema script itself, so the expected number follows the script.
// Gives -1 when the script has no such line; the caller asserts a value above 0 for that reason.
int Schema_Version()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    f.open(QIODevice::ReadOnly);
    const QRegularExpressionMatch m =
        QRegularExpression("PRAGMA user_version = (\\d+);").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int Stored_User_Version()
{
    TDRXQVQuery q;
    q.SQL.SetText("PRAGMA user_version");
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace

TEST_F(StartUp, InitializeFormReadsTheSettingsAndTheLists)
{
    // H_Timer=* gives the default interval of 1000 ms, as checked below. ORDER_XML_E is given once
    // and must fill both the long and the short field. The two user lists are to be joined as
    // "5,6,7", the general one first.
    Write_Settings("H_Timer=*\nORDER_XML_E=12\nWOLK_USER_LIST=5,6\nWOLK_USER_LIST_P1=7\n");
    // Desks of its own in place of the demo's.
    env.Exec_Raw("delete from ZUVALUES where TABLEID = 3208 and LINEID > 1;"
                 "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, 2, 'North desk', '1   2   4   ');"
                 "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, 3, 'South desk', '2   3   5   ');");
    TFrm_Wolk_Main main;
    main.InitializeForm();
    EXPECT_EQ(main.H_Timer, 1000);
    EXPECT_EQ(main.Timer_General.interval(), 1000);
    EXPECT_EQ(main.Order_XML_E_long, 12);
    EXPECT_EQ(main.Order_XML_E_short, 12);
    EXPECT_EQ(main.WOLK_BATCH_OPERATION, -1);
    EXPECT_EQ(main.Freq_do_shd, 10);
    EXPECT_EQ(main.Freq_General, 100);
    EXPECT_TRUE(main.Timer_General.isActive());
    EXPECT_TRUE(main.Timer1.isActive());
    EXPECT_FALSE(main.Truck_tracking_timer.isActive());
    EXPECT_TRUE(In_Service_Mode);
    EXPECT_TRUE(main.Allready_After_Create);
    EXPECT_EQ(main.txt_comm_dir, "COMM_DIR: " + env.Path("comm"));
    EXPECT_EQ(main.broadcast_Directory, env.Path("comm") + "\\xmt\\");
    ASSERT_NE(DM_DRX, nullptr);
    ASSERT_NE(dm_Kind, nullptr);

    // Plant 2 has no folder: counted, not communicating.
    EXPECT_TRUE(Log_Messages(env.Read_Lines("wolk.log")).contains("there are 2 plants"));
    // The count is asserted, not just expected, because the next line dereferences the first
    // entry.
    ASSERT_EQ(main.Lst_Comm_Plants.Count(), 1);
    const TObj_Plant& p = *main.Lst_Comm_Plants.Object(0);
    EXPECT_EQ(p.plant, 1);
    EXPECT_EQ(p.company, 100);
    EXPECT_EQ(p.Plant_desc, "North plant");
    EXPECT_EQ(p.User_list, "5,6,7");
    EXPECT_FALSE(p.comm_Status);

    ASSERT_EQ(main.lst_controlled_dispatchers.Count(), 3);
    // The first number in a desk's DATA comes back as its plant and the third as its zone: '1   2
    // 4   ' gives plant 1 and zone 4. Only the desk of plant 1, the one plant in Lst_Comm_Plants,
    // is off the central database.
    struct { const char* key; int plant; int zone; bool central; } expected[] = {
        {"1", 0, 1, true},   // plant 0
        {"2", 1, 4, false},  // a communicating plant
        {"3", 2, 5, true},   // a plant without a folder
    };
    for (const auto& e : expected) {
        const TObj_Dispatcher* d = main.lst_controlled_dispatchers.Find(e.key);
        ASSERT_NE(d, nullptr) << e.key;
        EXPECT_EQ(d->plant, e.plant) << e.key;
        EXPECT_EQ(d->Zone, e.zone) << e.key;
        EXPECT_EQ(d->on_central_db, e.central) << e.key;
    }
    const QStringList server = Log_Messages(env.General_Log());
    EXPECT_TRUE(server.contains("WOLK Started with :" + env.Ini_Path()));
    // The version must consist of four numbers, and the line must have been written exactly once.
    EXPECT_EQ(server.filter(QRegularExpression("^InitializeForm V \\d+\\.\\d+\\.\\d+\\.\\d+, ")).size(), 1);
}

TEST_F(StartUp, UserListsOfOnePlant)
{
    // Covers either list alone, neither and both. A missing list must leave no stray comma: "7"
    // and not ",7".
    struct { QByteArray ini; QString list; } cases[] = {
        {"WOLK_USER_LIST=5\n", "5"},
        {"WOLK_USER_LIST_P1=7\n", "7"},
        {"", ""},
        {"WOLK_USER_LIST=5\nWOLK_USER_LIST_P1=7,8\n", "5,7,8"},
    };
    for (const auto& c : cases) {
        Write_Settings(c.ini);
        TFrm_Wolk_Main main;
        main.InitializeForm();
        ASSERT_EQ(main.Lst_Comm_Plants.Count(), 1);
        EXPECT_EQ(main.Lst_Comm_Plants.Object(0)->User_list, c.list) << c.ini.constData();
    }
}

TEST_F(StartUp, NoListsWithoutTheDatabase)
{
    const TBare_Server bare;
    // The directory does not exist, so SQLite cannot create the file either and the connection has
    // to fail.
    env.Write_File("db.def", "Provider=SQLite\nData Source=/nonexistent/x.db\n");
    Write_Settings("");
    TFrm_Wolk_Main main;
    main.InitializeForm();
    EXPECT_FALSE(Main_Db_Object->Connections_are_open);
    EXPECT_EQ(main.Lst_Comm_Plants.Count(), 0);
    EXPECT_EQ(main.lst_controlled_dispatchers.Count(), 0);
    // The main timer runs although there is no database.
    EXPECT_TRUE(main.Timer_General.isActive());
}

TEST_F(StartUp, SchemaUpgradeAddsMissingColumnsOnce)
{
    env.Exec_Raw("alter table ZU_BR_PL drop column B_P_ALARM_EMAILS; alter table ZU_BR_PL drop column B_P_ALARM_SILO_MAX;"
                 "alter table ZU_SUP_CUS drop column CST_REMARK_2; alter table ZU_SUP_CUS drop column CST_EMAIL;"
                 "alter table ZU_SHIP_DOCK drop column SHD_FICTIVE;");
    env.Reconnect();
    TDRXQVDBConnection& db = env.Db();
    // Makes sure that the column is really gone, as the test would otherwise pass without an
    // upgrade.
    EXPECT_FALSE(db.Dialect().Has_Column(db, "ZU_BR_PL", "B_P_ALARM_EMAILS"));
    Upgrade_Db_Schema();
    // The second call must find the columns and add nothing. SQLite refuses to add a column that
    // exists, and the count of 1 per name below confirms the result.
    Upgrade_Db_Schema();
    for (const auto& [table, column] : std::vector<std::pair<QString, QString>>{
             {"ZU_BR_PL", "B_P_ALARM_EMAILS"}, {"ZU_BR_PL", "B_P_ALARM_SILO_MAX"}, {"ZU_SUP_CUS", "CST_REMARK_2"},
             {"ZU_SUP_CUS", "CST_EMAIL"}, {"ZU_SHIP_DOCK", "SHD_FICTIVE"}})
        EXPECT_EQ(db.Dialect().Column_Names(db, table).count(column), 1) << table.toStdString() << column.toStdString();
    // Added text columns compare without regard to case, as the others.
    TDRXQVQuery q;
    // Stored as 'A@B' and looked up as 'a@b'. SQLite compares text by case unless the column is
    // declared otherwise, so a count of 1 shows that the upgrade gave the column its collation.
    q.SQL.SetText("update ZU_BR_PL set B_P_ALARM_EMAILS = 'A@B' where B_P_NUM = 1");
    q.ExecSQL();
    q.SQL.SetText("select count(*) as N from ZU_BR_PL where B_P_ALARM_EMAILS = 'a@b'");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
}

// A start that ends between two columns of one upgrade step (here the second column is refused)
// leaves the file as it was: the next start adds both.
TEST_F(StartUp, SchemaUpgradeEndedBetweenTwoColumnsOfAStepAddsBothAtTheNextStart)
{
    env.Exec_Raw("alter table ZU_SUP_CUS drop column CST_REMARK_2; alter table ZU_SUP_CUS drop column CST_EMAIL;");
    env.Reconnect();
    TDRXQVDBConnection& db = env.Db();
    // The driver returns a QVariant that holds the sqlite3 pointer. The type name is checked
    // first, because the cast below reads the variant's raw storage, which contains the pointer
    // and not the database object.
    const QVariant h = db.Database().driver()->handle();
    ASSERT_EQ(qstrcmp(h.typeName(), "sqlite3*"), 0);
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    int alters = 0;
    // SQLite asks this callback for permission while it prepares a statement. For an ALTER TABLE
    // the fourth parameter is the table name. The lambda captures nothing, as a C function pointer
    // is required, so the counter travels through the void pointer.
    sqlite3_set_authorizer(
        handle,
        [](void* count, int action, const char*, const char* table, const char*, const char*) {
            if (action != SQLITE_ALTER_TABLE || qstrcmp(table, "ZU_SUP_CUS") != 0) return SQLITE_OK;
            // Counts the alterations of ZU_SUP_CUS: the first is allowed, the second is denied and
            // makes its statement fail.
            return ++*static_cast<int*>(count) == 2 ? SQLITE_DENY : SQLITE_OK;
        },
        &alters);
    EXPECT_ANY_THROW(Upgrade_Db_Schema());
    // Taken off again while alters still exists, since the connection belongs to the fixture and
    // outlives this variable.
    sqlite3_set_authorizer(handle, nullptr, nullptr);
    // Exactly 2 shows that the failure fell between the two columns and not before the first.
    ASSERT_EQ(alters, 2);

    Upgrade_Db_Schema();
    EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_SUP_CUS", "CST_REMARK_2"));
    EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_SUP_CUS", "CST_EMAIL"));
}

TEST_F(StartUp, DataModuleCreatesTheOtherSubsystemsOnlyWhenConnected)
{
    int made = 0;
    Set_Screen_Engine_Factory([&](QObject*) -> std::unique_ptr<QObject> {
        ++made;
        // A real TFrmManagScreen and not a plain QObject, because the test looks at the global
        // FrmManagScreen.
        return std::make_unique<TFrmManagScreen>();
    });
    Set_Report_Manager_Factory([&](QObject*) {
        ++made;
        return std::make_unique<QObject>();
    });
    {
        TDM_DRX dm;
        // Each factory has been called once. The counter stays at 2 in the second block, where the
        // database cannot be opened.
        EXPECT_EQ(made, 2);
        EXPECT_NE(FrmManagScreen, nullptr);
        EXPECT_TRUE(dm.check_db());
    }
    // Leaving the block destroyed the data module, and the global pointer must have been cleared
    // with it.
    EXPECT_EQ(FrmManagScreen, nullptr);
    env.Write_File("db.def", "Provider=SQLite\nData Source=/nonexistent/x.db\n");
    Write_Settings("");
    {
        TDM_DRX dm;
        EXPECT_EQ(made, 2);
        EXPECT_FALSE(dm.check_db());
    }
    EXPECT_TRUE(env.Error_Log().last().contains("Failed on DataBase check routine:"));
    EXPECT_TRUE(env.Error_Log().last().endsWith("Code : 8003"));
    // The factories hold a reference to the local counter, so they must not stay registered after
    // the test.
    Reset_Module_Factories();
}

// The probe is kept from cycle to cycle and made again on the connection opened after it was
// lost, whether the loss was seen by a probe or not; a row of ZU_BR_PL added meanwhile changes
// nothing.
TEST_F(StartUp, ProbeKeptAndMadeAgainOnANewConnection)
{
    Set_Screen_Engine_Factory([](QObject*) { return std::make_unique<QObject>(); });
    Set_Report_Manager_Factory([](QObject*) { return std::make_unique<QObject>(); });
    {
        TDM_DRX dm;
        ASSERT_TRUE(dm.Db);
        EXPECT_TRUE(dm.check_db());
        // Added between two probes, to show that the kept probe does not depend on the rows of
        // ZU_BR_PL.
        Exec_Sql("insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY) values (0, 'F')");
        EXPECT_TRUE(dm.check_db());

        dm.Db->Close();
        EXPECT_FALSE(dm.check_db());
        // A failed probe leaves the connection closed; reopening is a separate step, done here by
        // Activate_connections.
        EXPECT_FALSE(dm.Db->Connections_are_open);
        ASSERT_TRUE(dm.Db->Activate_connections());
        EXPECT_TRUE(dm.check_db());

        // Reconnected without a failed probe in between.
        dm.Db->Close();
        ASSERT_TRUE(dm.Db->Activate_connections());
        EXPECT_TRUE(dm.check_db());
        EXPECT_TRUE(dm.Db->Connections_are_open);
    }
    // The connection was closed twice but probed only once while closed, so exactly one failure is
    // logged.
    EXPECT_EQ(env.Error_Log().filter("Failed on DataBase check routine:").size(), 1);
    Reset_Module_Factories();
}

TEST_F(StartUp, FailedInitialisationEndsTheService)
{
    env.Exec_Raw(Menu_Lines_As_View);
    Write_Settings("");
    TFrm_Wolk_Main main;
    main.run_as_service = true;
    // The call ends the process, so EXPECT_EXIT runs it in a child process and checks for exit
    // code 1. Changes to main in the child do not reach this process, but the log file does, and
    // it is read next. The empty pattern accepts any output.
    EXPECT_EXIT(main.ShowmeTimerTimer(), ::testing::ExitedWithCode(1), "");
    const QStringList err = Log_Messages(env.Error_Log());
    ASSERT_FALSE(err.isEmpty());
    EXPECT_TRUE(err.last().startsWith("InitializeForm error : ")) << err.last().toStdString();
    EXPECT_TRUE(err.last().endsWith("Code : 9991"));
}

TEST_F(StartUp, DestroyReleasesTheModules)
{
    Write_Settings("");
    {
        TFrm_Wolk_Main main;
        main.InitializeForm();
    }
    EXPECT_EQ(DM_DRX, nullptr);
    EXPECT_EQ(dm_Kind, nullptr);
    const QStringList server = Log_Messages(env.General_Log());
    // Compares the last two lines in their order, so nothing may be logged after "WOLK Released".
    EXPECT_EQ(server.mid(server.size() - 2), (QStringList{"WOLK Pre Release Operations", "WOLK Released"}));
}

TEST_F(StartUp, FailedUpgradeLeavesNoDanglingDatabase)
{
    env.Exec_Raw(Menu_Lines_As_View);
    Write_Settings("");
    // The constructor throws, so the destructor of TDM_DRX does not run. The global must be
    // cleared even so, or it would point to a destroyed object.
    EXPECT_THROW(TDM_DRX dm, EDrxError);
    EXPECT_EQ(Main_Db_Object, nullptr);
}

TEST_F(StartUp, MissingDatabaseAtStartKeepsTheServiceAndTheHeartbeatReconnects)
{
    // Only the path is fixed here; the file itself is created further down, after the first
    // heartbeats.
    const QString db_file = env.Path("late.db");
    env.Write_File("db.def", TDb_Env::Db_Def_Lines(TDb_Path::Native, db_file));
    Write_Settings("");
    // A start-up step after the timers that needs the database (as the mail step does).
    Set_Mail_Start_Hook([](TFrm_Wolk_Main&) {
        TDRXQVQuery q;
        q.SQL.SetText("select count(*) from ZUVALUES where TABLEID = 1050");
        // Fails without a connection and so provides the "InitializeForm error" expected below.
        // The timers are already started at this point.
        q.Open();
    });
    TFrm_Wolk_Main main;
    main.run_as_service = true;
    // Returns here even though run_as_service is set, unlike in
    // FailedInitialisationEndsTheService, where a failed upgrade ends the process.
    main.ShowmeTimerTimer();
    EXPECT_TRUE(main.Timer_General.isActive());
    EXPECT_TRUE(main.Timer1.isActive());
    const QStringList err = Log_Messages(env.Error_Log());
    ASSERT_FALSE(err.isEmpty());
    EXPECT_TRUE(err.last().startsWith("InitializeForm error : ")) << err.last().toStdString();

    // The heartbeat is called directly instead of waiting for the timer. Three beats without a
    // file must show both the closed connection and the attempt to rebuild the data module.
    for (int i = 0; i < 3; ++i) main.Timer_GeneralTimer();
    QStringList lines = Log_Messages(env.Read_Lines("wolk.log"));
    EXPECT_TRUE(lines.contains("Heartbeat, Connections Not Open,H_LAST_Cycle"));
    EXPECT_TRUE(lines.contains("Heartbeat, ReBuild DM,H_LAST_Cycle"));
    EXPECT_FALSE(lines.contains("Heartbeat, DB OK,H_LAST_Cycle"));
    EXPECT_FALSE(QFile::exists(db_file));  // retried, never created empty

    TDb_Env::Create_Database(db_file);
    // Once the file exists, two beats are enough to reconnect and to log "DB OK" as the last line.
    for (int i = 0; i < 2; ++i) main.Timer_GeneralTimer();
    lines = Log_Messages(env.Read_Lines("wolk.log"));
    EXPECT_EQ(lines.last(), "Heartbeat, DB OK,H_LAST_Cycle");
    Reset_Module_Factories();
}

TEST_F(StartUp, OlderDatabaseFileGainsTheMissingTablesAndColumns)
{
    struct {
        const char* name;
        int stored_version;
        int expected_version;
    } cases[] = {
        {"older file", 0, Schema_Version()},
        {"file of a newer schema keeps its version", 1000, 1000},
    };
    ASSERT_GT(Schema_Version(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDb_Env::Create_Database(env.Db_File());
        // Dropping ZU_LIENS drops its indexes as well, so the index found later must have been
        // made by the upgrade. The stored version is set to 0 or 1000: 0 has to rise to the
        // version of the schema script, and 1000 has to stay.
        env.Exec_Raw(QStringLiteral("drop table ZU_LIENS; alter table ZU_SHIP_DOCK drop column SHD_FICTIVE;"
                                    "PRAGMA user_version = %1;").arg(c.stored_version));
        Write_Settings("");
        TFrm_Wolk_Main main;
        main.InitializeForm();
        ASSERT_TRUE(Main_Db_Object->Connections_are_open);
        TQV_DATABASE_OBJECT& db = *Main_Db_Object;
        EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_LIENS", "LN_CUST_CODE"));
        EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_SHIP_DOCK", "SHD_FICTIVE"));
        TDRXQVQuery q;
        q.SQL.SetText("select count(*) as N from sqlite_master where type = 'index' and name = 'ZU_LIENS_CUSTOMER'");
        q.Open();
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
        EXPECT_EQ(Stored_User_Version(), c.expected_version);
    }
}

TEST_F(StartUp, MainLoopIntervalThatCannotRunGivesTheDefault)
{
    struct TCase {
        const char* h_timer;
        int interval;
        bool logged;
    };
    const TCase cases[] = {
        {.h_timer = "0", .interval = 1000, .logged = true},
        {.h_timer = "-1000", .interval = 1000, .logged = true},
        {.h_timer = "x", .interval = 1000, .logged = true},
        {.h_timer = "250", .interval = 250, .logged = false},
    };
    for (const TCase& c : cases) {
        Write_Settings(QByteArray("H_Timer=") + c.h_timer + "\n");
        // The general log goes on from round to round, so it is removed to let each case see only
        // its own lines.
        QFile::remove(env.Path("DRX_log.LOG"));
        TFrm_Wolk_Main main;
        main.InitializeForm();
        EXPECT_EQ(main.H_Timer, c.interval) << c.h_timer;
        EXPECT_EQ(main.Timer_General.interval(), c.interval) << c.h_timer;
        // The message quotes the setting as written, for example "Wrong H_Timer: -1000, interval
        // 1000 ms". For 250 it must be absent.
        const QString line = QStringLiteral("Wrong H_Timer: %1, interval 1000 ms").arg(c.h_timer);
        EXPECT_EQ(Log_Messages(env.General_Log()).contains(line), c.logged) << c.h_timer;
    }
}

TEST_F(StartUp, DemoExchangeRunPutsTheCustomerAndTheOrderIntoBothPlantFolders)
{
    const QString plants[] = {"P1", "P2"};
    // Both plants get their folders before InitializeForm, so the list below holds two plants
    // instead of one.
    for (const QString& plant : plants) QDir().mkpath(env.Path("comm/" + plant + "/XMT"));
    Write_Settings(Demo_Transfer_Settings());
    Install_Exchange_Job();
    TFrm_Wolk_Main main;
    main.InitializeForm();
    ASSERT_EQ(main.Lst_Comm_Plants.Count(), 2);
    // Fetches the exchange job by its code and calls it directly, which needs the installation
    // above and the plant list from InitializeForm.
    const TJob_Operation job = Job_Operation(99978);
    ASSERT_TRUE(job);
    job(main);

    // The customer file is compared byte for byte, including the order of its columns. The order
    // file is checked in parts: its two key columns must come first in the row, the quantity and
    // prices may stand anywhere.
    const QByteArray customer =
        "<?xml version='1.0'?><DRXDb><ZU_SUP_CUS TblName=\"ZU_SUP_CUS\"><NEW_ROW>"
        "<SUPPLIER_CUSTOMER_CODE TypeId=\"1\" IsKey=\"T\">100</SUPPLIER_CUSTOMER_CODE>"
        "<CUSTOMERS_STATUS TypeId=\"1\" IsKey=\"F\">0</CUSTOMERS_STATUS>"
        "<CST_PAYMENT_TERM TypeId=\"1\" IsKey=\"F\">30</CST_PAYMENT_TERM>"
        "<MAXIMUM_CREDIT TypeId=\"2\" IsKey=\"F\">50000</MAXIMUM_CREDIT>"
        "<NAME TypeId=\"4\" IsKey=\"F\">Demo Builders</NAME></NEW_ROW></ZU_SUP_CUS></DRXDb>";
    const QByteArray order_keys = "<ZU_ORDERS TblName=\"ZU_ORDERS\"><NEW_ROW>"
                                  "<COR_PLANT TypeId=\"1\" IsKey=\"T\">1</COR_PLANT>"
                                  "<COR_NUMBER TypeId=\"1\" IsKey=\"T\">1003</COR_NUMBER>";
    for (const QString& plant : plants) {
        SCOPED_TRACE(plant.toStdString());
        // The names are built from the keys: C and customer 100, O and plant 1 with order 1003.
        EXPECT_EQ(env.Read_File("comm/" + plant + "/XMT/C100.XML"), customer);
        const QByteArray order = env.Read_File("comm/" + plant + "/XMT/O1_1003.XML");
        EXPECT_TRUE(order.contains(order_keys)) << order.constData();
        EXPECT_TRUE(order.contains("<COR_QNT TypeId=\"2\" IsKey=\"F\">45.5</COR_QNT>")) << order.constData();
        EXPECT_TRUE(order.contains(">320</CONTRACT_PRICE>")) << order.constData();
        EXPECT_TRUE(order.contains(">20</TRANSPORT_PRICE>")) << order.constData();
        EXPECT_TRUE(order.contains(">273</MIX_COST>")) << order.constData();
    }
    // The run also marks the rows themselves: the customer's status becomes -1 and the order's
    // COR_UPDATE_CENTER becomes "T".
    EXPECT_EQ(Sql_Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100").toInt(), -1);
    EXPECT_EQ(Sql_Value("select COR_UPDATE_CENTER from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1003").toString(),
              "T");
    EXPECT_TRUE(Log_Messages(env.Error_Log()).isEmpty()) << Log_Messages(env.Error_Log()).join('\n').toStdString();
    // An empty function takes the hook off, and the two resets clear the jobs and factories for
    // the tests that follow.
    Set_Calc_Ship_Dock_Hook({});
    Reset_Job_Table();
    Reset_Module_Factories();
}
