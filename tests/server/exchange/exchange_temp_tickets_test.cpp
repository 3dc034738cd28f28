// The exchange job's temporary tickets: sent to their plants, held back, removed.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

TEST_F(ExchangeJob, TempTicketGoesToItsRequestedPlant)
{
    struct TCase {
        const char* name;
        int req_plant;
        int want_req_plant;
        // Empty means that no folder may get the file, although the row is still resolved and
        // marked.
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
        // The delete leaves one ticket in the table, so the single-value selects below can only
        // read this case's row. SDT_SHD_PLANT starts at 0, the state still to be sent.
        env.Exec_Raw(QString("delete from ZU_SHD_TEMP; insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, "
                             "SDT_REQ_PLANT, SDT_SHD_PLANT) values (4, 5001, %1, 0);")
                         .arg(c.req_plant));
        // Folders and recorded exports outlive a case; without clearing both, a file from the case
        // before would count as a receiver here.
        Clear_Plant_Folders();
        exports.clear();

        Run();

        EXPECT_EQ(Receivers("P4_5001.XML"), c.receivers);
        EXPECT_EQ(Value("select SDT_REQ_PLANT from ZU_SHD_TEMP"), QString::number(c.want_req_plant));
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), "-1");
        if (!c.receivers.empty()) {
            // The size is asserted before exports[0] is read, because indexing an empty vector is
            // undefined. A failure here leaves the whole test, so later cases do not run.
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
        // 0 means the row was not touched, -1 that the run marked it.
        int want_shd_plant;
    };
    // The cases sit on both sides of the limit: -999999999 itself and the value below it are left
    // alone, while -999999998 is already handled as a dispatcher line.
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

        // Nothing is exported in any of the three cases, so only the two row values below tell a
        // skipped ticket from a marked one.
        EXPECT_EQ(Exported(), std::vector<QString>());
        EXPECT_EQ(Value("select SDT_REQ_PLANT from ZU_SHD_TEMP"), QString::number(c.want_req_plant));
        EXPECT_EQ(Value("select SDT_SHD_PLANT from ZU_SHD_TEMP"), QString::number(c.want_shd_plant));
    }
}

TEST_F(ExchangeJob, CancelledTempTicketsAndActiveOrdersAreRemoved)
{
    // Tickets 10, 11 and 12 each have one addition and one mix row under the same pair of numbers,
    // so the dates that survive show which ticket's rows were removed.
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
    // Order 1 with 'C' is deleted, order 2 with 'T' stays.
    EXPECT_EQ(Value("select group_concat(ACO_NUMBER) from ZU_ACTIVE_ORDER"), "2");
}

// The run writes (a write transaction each) only where a step finds rows: an idle run reads.
TEST_F(ExchangeJob, RunWritesOnlyWhereAStepFindsRows)
{
    struct TCase {
        const char* name;
        const char* rows;
        // Commits expected during the run alone, not those of the seeding.
        int want_writes;
        const char* want_active_orders;
        const char* want_additions;
    };
    // A sent temporary ticket above the cancel mark with its addition, an active order.
    const char* idle = "insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_SHD_PLANT, "
                       "SDT_REQ_BATCH_TERMINAL) values (1, 12, 5, -1, -10000);"
                       "insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE) values (1, 12, 1);"
                       "insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_ACTIVE) values (1, 2, 'T');";
    // The idle ticket has -10000 and keeps its addition, while the cancelled one has -10001 and
    // loses it, which pins the limit as strictly below -10000. Both tickets are already marked -1,
    // so no sending step adds a write.
    const TCase cases[] = {
        {.name = "nothing to do", .rows = "", .want_writes = 0, .want_active_orders = "2", .want_additions = "12"},
        {.name = "a cancelled active order",
         .rows = "insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_ACTIVE) values (1, 1, 'C');",
         .want_writes = 1, .want_active_orders = "2", .want_additions = "12"},
        {.name = "a cancelled temporary ticket",
         .rows = "insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_REQ_BATCH_TERMINAL) "
                 "values (1, 11, -1, -10001);"
                 "insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE) values (1, 11, 1);",
         .want_writes = 1, .want_active_orders = "2", .want_additions = "12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The idle rows are put back for each case, so every expected count is measured against
        // the same base.
        env.Exec_Raw(QString("delete from ZU_SHD_TEMP; delete from ZU_SHDT_ADDITION; delete from ZU_ACTIVE_ORDER;") +
                     idle + c.rows);
        // Created after the seeding and just before the run, so that the inserts above stay out of
        // the count.
        const TCommit_Counter commits(env);
        Run();
        EXPECT_EQ(commits.Count(), c.want_writes);
        EXPECT_EQ(Value("select group_concat(ACO_NUMBER) from ZU_ACTIVE_ORDER"), c.want_active_orders);
        EXPECT_EQ(Value("select group_concat(SDAT_DATETIME) from ZU_SHDT_ADDITION"), c.want_additions);
    }
}

}  // namespace
