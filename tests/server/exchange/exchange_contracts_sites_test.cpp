// The exchange job's contracts, sites and work plans; rows without plants marked without a file.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

// Rows that no plant is to receive, run one table after the other. The first three cases end at -1
// although nothing is exported, so the next run has no reason to look at them again, while the
// contract keeps its 0 and stays waiting. Nothing is deleted between the cases: each reads a table
// of its own, and an earlier row that was exported after all would show up in a later case's list.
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
        // Emptied so that the list checked after the run holds this run's exports alone.
        exports.clear();

        Run();

        EXPECT_EQ(Exported(), std::vector<QString>());
        EXPECT_EQ(Value(c.mark_sql), c.want_mark);
    }
}

TEST_F(ExchangeJob, ContractsSitesAndWorkPlansReachTheirPlants)
{
    // With this setting unset no requests would be queued, and the second contract case would
    // fail. Being set for the whole test, it also shows that the other three cases queue none.
    Put_INI("CONCRETE", "COMM_REQ_XML", "7");
    struct TCase {
        const char* name;
        const char* seed;
        const char* file;
        std::vector<int> receivers;
        // A case that leaves this out expects the request table to stay empty.
        const char* requests = "";  // queued: op/station/parameter
    };
    // A relation with plant 0 stands for all plants: site 44/2 would go to 3, 5 and 12, and its
    // mark 5 takes plant 5 out. Contract 61 is related to plant 12 alone, so 3 and 5 get a request
    // instead of the file.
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
        // Only the requests are cleared. The rows of earlier cases stay, already marked -1, and
        // are counted in the checks after the loop.
        env.Exec_Raw(QString(c.seed) + "; delete from ZU_COMM_REQ;");
        Clear_Plant_Folders();

        Run();

        EXPECT_EQ(Receivers(c.file), c.receivers);
        EXPECT_EQ(Staged(), QStringList());
        // The inner select sorts by station so that the joined text has a fixed order, 2013/3/61
        // before 2013/5/61.
        EXPECT_EQ(Value("select group_concat(CRQ_OP_CODE || '/' || CRQ_STATION || '/' || CRQ_PARAM1) "
                        "from (select * from ZU_COMM_REQ order by CRQ_STATION)"),
                  c.requests);
    }
    // One mark for each of the two contract cases, 60 and 61.
    EXPECT_EQ(Value("select group_concat(CTR_XMT_STATUS) from ZU_CONTRACTS"), "-1,-1");
    EXPECT_EQ(Value("select SITE_XMT_STATUS from ZU_SITES"), "-1");
    EXPECT_EQ(Value("select TWP_XMT_STATUS from ZU_TRC_WORK_PLAN"), "-1");
}

}  // namespace
