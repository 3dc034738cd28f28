// The exchange job's orders sent to the sons or the brothers.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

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

}  // namespace
