/*
 * Checks that job 99971, fetched from the job table after installation, recalculates the debit of
 * both customers: 10 + 20 = 30, where the stored values start at 0. Job 99972 stays without an
 * operation. The job table outlives a test, so it is reset before and after.
 */
#include "server/host/wolk_main.h"
#include "server/scheduler/balance_jobs.h"
#include "server/scheduler/job_table.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(BalanceJobs, DailyJobRecalculatesEveryCustomer)
{
    TDb_Env env;
    env.Exec_Raw("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, OPENING_BALANCE_DATE, DEBIT_OPENING_BALANCE,"
                 " DEBIT_INVOICE_RECEIPT) values (1, 0, 10, 0), (2, 0, 20, 0);");
    Reset_Job_Table();
    Install_Balance_Jobs();
    EXPECT_FALSE(Job_Operation(99972));
    const TJob_Operation job = Job_Operation(99971);
    ASSERT_TRUE(job);

    TFrm_Wolk_Main main;
    job(main);

    TDRXQVQuery q;
    q.SQL.SetText("select SUM(DEBIT_INVOICE_RECEIPT) as TOTAL from ZU_SUP_CUS");
    q.Open();
    EXPECT_DOUBLE_EQ(q.FieldByName("TOTAL").AsFloat(), 30);
    Reset_Job_Table();
}
