/*
 * Checks two database lookups used in pricing: the sum of a ticket's raw material quantities over
 * a range of codes, and the batch book in force at a plant at a given moment.
 */
#include "pricing/price/ticket_services.h"

#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lies between the starts of books 8 and 9 of plant 1, so a moment of 0 must give book 8.
constexpr TDateTime Now_ = 46000.5;  // noon

class TruckRoutines : public ::testing::Test {
protected:
    TDb_Env env;
    TManual_Clock clock{Now_};
};

TEST_F(TruckRoutines, RawQuantityPrefersTheRealQuantity)
{
    env.Exec_Raw("insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_REQ_QNT, SDQ_REAL_QNT) values (1, 5, 1, 10, 12), (1, 5, 2, 20, 0), (1, 5, 3, 30, -1),"
                 " (1, 5, 4, 40, 44), (1, 6, 2, 99, 99);");
    int plant = 1, number = 5, first = 2, last = 3;
    // Real quantities of 0 and -1 both fall back to the requested ones: 20 + 30.
    EXPECT_DOUBLE_EQ(Get_Shd_Raw_Qnt(plant, number, first, last), 50);
    first = 1, last = 4;
    // Both ends of the range count: 12 + 20 + 30 + 44. Ticket 6 stays out.
    EXPECT_DOUBLE_EQ(Get_Shd_Raw_Qnt(plant, number, first, last), 106);
    number = 7;
    EXPECT_DOUBLE_EQ(Get_Shd_Raw_Qnt(plant, number, first, last), 0);
}

TEST_F(TruckRoutines, PlantBatchBookValidAtTheMoment)
{
    env.Exec_Raw("insert into ZU_PLANT_BOOKS values (1, 45000, 7), (1, 45500.5, 8), (1, 46500, 9), (2, 47000, 3);");
    struct TCase {
        int plant;
        TDateTime at;
        int book;
        TDateTime start;
    };
    const std::vector<TCase> cases = {
        {.plant = 1, .at = 45600, .book = 8, .start = 45500.5},
        {.plant = 1, .at = 45500.5, .book = 8, .start = 45500.5},
        {.plant = 1, .at = 0, .book = 8, .start = 45500.5},  // now
        {.plant = 2, .at = 46000, .book = 0, .start = 0},    // every book starts later
        {.plant = 3, .at = 46000, .book = 0, .start = 0},
    };
    for (const TCase& c : cases) {
        // The call overwrites its argument with the start of the book found, or 0 if there is
        // none, so it gets a copy.
        TDateTime at = c.at;
        EXPECT_EQ(Get_Plant_Batch_Book(c.plant, at), c.book) << c.plant << " " << c.at;
        EXPECT_EQ(at, c.start) << c.plant << " " << c.at;
    }
}

}  // namespace
