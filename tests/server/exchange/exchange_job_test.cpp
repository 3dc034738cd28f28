// The exchange job as a whole: its runs bounded by rows and time, and its place in the job table.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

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
