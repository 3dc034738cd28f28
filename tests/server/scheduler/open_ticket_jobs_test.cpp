/*
 * Runs the job installed under number 99972 on a small test database and checks the sum of
 * DEBIT_SHIPING_DOCUMENTS it leaves over the customer rows.
 */
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/scheduler/open_ticket_jobs.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(OpenTicketJobs, DailyJobRecalculatesEveryCustomer)
{
    TDb_Env env;
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (10, 'T', 10);"
                 "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMER, CUSTOMERS_STATUS, FACTORY_BRANCH_RELATION,"
                 " INTERNAL_EXTERNAL, DEBIT_SHIPING_DOCUMENTS) values (1, 'T', 0, 0, 'T', 0), (2, 'T', 0, 0, 'T', 0);"
                 "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_SITE, SHD_ITEM, SHD_ITEM_PRICE,"
                 " SHD_EXTRA_FACTOR, SHD_INVOICE_BRANCH, SHD_INVOICE_NO) values"
                 " (10, 1, 0, 'B30', 1000, 0, -10, -1), (10, 2, 0, 'B30', 2500, 0, -10, -2);");
    // The job table is shared state, so it is emptied before the install and again at the end.
    Reset_Job_Table();
    Install_Open_Ticket_Jobs();
    const TJob_Operation job = Job_Operation(99972);
    ASSERT_TRUE(job);

    TFrm_Wolk_Main main;
    job(main);

    TDRXQVQuery q;
    q.SQL.SetText("select SUM(DEBIT_SHIPING_DOCUMENTS) as TOTAL from ZU_SUP_CUS");
    q.Open();
    // The tickets are priced 1000 and 2500 and count at a hundredth: 10 + 25 = 35.
    EXPECT_DOUBLE_EQ(q.FieldByName("TOTAL").AsFloat(), 35);
    Reset_Job_Table();
}
