// The exchange job when an export, a copy or a mark fails.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

// A file that does not reach a plant leaves its row marked for sending, reported; the next
// run sends it.
TEST_F(ExchangeJob, FailedExportOrCopyLeavesTheRowForTheNextRun)
{
    // One row for each kind of data the job sends, with the value its mark query gives while the
    // file is outstanding and once it went out. A request has no mark: its row is counted instead,
    // 1 while it waits and 0 when it is closed.
    struct TCase {
        const char* name;
        const char* seed;
        const char* file;  // %S: the request stamp
        const char* mark_sql;
        const char* unsent;
        const char* sent;
        std::vector<int> receivers;
    };
    // Plant 12 is among the receivers in all these cases, since removing its folder is one of the
    // two failures. A new case without plant 12 would be sent in full and fail the first check.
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
    // The first failure happens before there is a file to copy, the second when the file exists
    // but one of its plants cannot take it. Both must leave the same unsent mark and the same
    // error text.
    enum class TFailure { Export_Writes_Nothing, Plant_Folder_Missing };
    for (const TFailure failure : {TFailure::Export_Writes_Nothing, TFailure::Plant_Folder_Missing}) {
        for (const TCase& c : cases) {
            const bool no_file = failure == TFailure::Export_Writes_Nothing;
            SCOPED_TRACE(std::string(c.name) + (no_file ? ", export writes nothing" : ", plant 12 cannot take it"));
            // Each seed is inserted twice, once for each failure, and several tables are shared
            // between cases. Everything is emptied first, the relations too, so that one row alone
            // is waiting.
            env.Exec_Raw("delete from ZU_SHD_TEMP; delete from ZU_COMM_REQ; delete from ZU_SUP_CUS; "
                         "delete from ZU_CONTRACTS; delete from ZU_SITES; delete from ZU_SITE_DISTANCE; "
                         "delete from ZU_TRC_WORK_PLAN; delete from ZU_ORDERS; " +
                         QString(c.seed) + ";");
            Clear_Plant_Folders();
            // Only the request's file name carries the stamp. The other names have no %S and come
            // through unchanged.
            const QString file = QString(c.file).replace("%S", Stamp());
            // The export named in failing writes no file. In the other branch the export works,
            // and the copy to plant 12 finds no folder.
            if (no_file) failing = {file};
            else QDir(Xmt(12)).removeRecursively();
            // The error log keeps growing over the cases, so only the lines added after this point
            // belong to this one.
            const int errors_before = env.Error_Log().size();

            Run();

            EXPECT_EQ(Value(c.mark_sql), c.unsent);
            const QString errors = env.Error_Log().mid(errors_before).join('\n');
            EXPECT_TRUE(errors.contains("kept for the next run: " + file)) << errors.toStdString();
            // With plant 12's folder missing, the other plants may already hold the file, so that
            // they hold none is checked only where no file was written.
            if (no_file) {
                EXPECT_EQ(Receivers(file), std::vector<int>());
            }

            // Both causes are taken away, whichever was used, and the row is not seeded again:
            // what the second run sends comes from the mark that was kept.
            failing.clear();
            Make_Folders();
            Run();

            EXPECT_EQ(Value(c.mark_sql), c.sent);
            EXPECT_EQ(Receivers(file), c.receivers);
            // A file kept in the staging folder by the failed run must be gone as well once the
            // row is sent.
            EXPECT_EQ(Staged(), QStringList());
        }
    }
}

// The requests queued for a row and its mark are one: a mark that fails queues nothing, and
// the next run queues each request once.
TEST_F(ExchangeJob, FailedMarkQueuesNoRequests)
{
    // Without this setting no requests would be queued at all, and the count of 0 after the failed
    // mark would prove nothing.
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
                     "delete from ZU_COMM_REQ; " +
                     QString(c.seed) + ";");
        // The mark is an update of the row, which this trigger refuses. The abort undoes just the
        // refused statement, so requests inserted before it would remain unless they are taken
        // back together with the mark.
        env.Exec_Raw(QString("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end;")
                         .arg(c.table));
        Run();
        EXPECT_EQ(Value(c.mark_sql), "0");
        EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");

        env.Exec_Raw("drop trigger refuse;");
        Run();
        EXPECT_EQ(Value(c.mark_sql), "-1");
        // A request queued by both runs would appear twice in this text. Customer 41 is related to
        // plant 5, so 3 and 12 are asked, each once.
        EXPECT_EQ(Value("select group_concat(CRQ_OP_CODE || '/' || CRQ_STATION || '/' || CRQ_PARAM1) "
                        "from (select * from ZU_COMM_REQ order by CRQ_STATION)"),
                  c.requests);
    }
}

// A broadcast file has no row to mark: the file itself, left in the broadcast folder, is what
// makes the next run send it. It may go only when every plant has it.
TEST_F(ExchangeJob, BroadcastFileThatAPlantCannotTakeStays)
{
    env.Write_File("comm/Xmt/B2.XML", "b");
    QDir(Xmt(12)).removeRecursively();

    Run();
    // The missing folder of plant 12 does not keep the file from plants 3 and 5.
    EXPECT_EQ(Receivers("B2.XML"), std::vector<int>({3, 5}));
    EXPECT_TRUE(QFile::exists(env.Path("comm/Xmt/B2.XML")));

    Make_Folders();
    Run();
    // Plants 3 and 5 still have their copy from the first run, so this run must cope with a target
    // that is already there.
    EXPECT_EQ(Receivers("B2.XML"), Comm_Plants);
    EXPECT_FALSE(QFile::exists(env.Path("comm/Xmt/B2.XML")));
}

// An exception before the broadcast ends the run with the job's error line.
TEST_F(ExchangeJob, ExceptionEndsTheRun)
{
    // A ticket that would be exported as P4_5001.XML in a normal run, so that the empty export
    // list below means something.
    env.Exec_Raw("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT) "
                 "values (4, 5001, 12, 0);");
    env.Write_File("comm/Xmt/B2.XML", "b");
    // The import stands in for a step that throws. As the ticket is not exported afterwards, the
    // import has to run before the hand-out.
    Set_Do_Import([](TFrm_Wolk_Main&) { throw EDrxError("import broke"); });

    Run();

    const QString errors = env.Error_Log().join('\n');
    EXPECT_TRUE(errors.contains("IMPORT EXPORT ERROR Exeption:import broke Code : 99978")) << errors.toStdString();
    EXPECT_TRUE(main.lbx_console.Items().join('\n').contains("IMPORT EXPORT ERROR"));
    EXPECT_EQ(Exported(), std::vector<QString>());
    // The broadcast is skipped too, although its file was ready and all plant folders exist.
    EXPECT_EQ(Receivers("B2.XML"), std::vector<int>());
}

}  // namespace
