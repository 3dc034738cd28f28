// The exchange job's communication requests handed out to their plants.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

TEST_F(ExchangeJob, RequestFileGoesToTheStationsPlants)
{
    struct TCase {
        int station;
        std::vector<int> receivers;
    };
    const TCase cases[] = {
        {.station = 0, .receivers = {3, 5, 12}},
        {.station = 5, .receivers = {5}},
        {.station = 99, .receivers = {}},  // not communicating
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.station);
        env.Exec_Raw(QString("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) "
                             "values (77, %1, 2011, '40');")
                         .arg(c.station));
        Clear_Plant_Folders();
        exports.clear();

        Run();

        const QString name = "R77_" + Stamp() + ".XML";
        EXPECT_EQ(Exported(), std::vector<QString>({name}));
        EXPECT_EQ(exports[0].definition, Comm_Req_Def);
        EXPECT_EQ(exports[0].params, QStringList({"77"}));
        EXPECT_EQ(Receivers(name), c.receivers);
        EXPECT_EQ(Staged(), QStringList());
        // executed after the export: a station-only request is closed
        EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");
    }
}

// A request that another program adds while the requests are handed out waits for the next
// run: it is not closed before its file went out.
TEST_F(ExchangeJob, RequestAddedDuringTheHandOutWaitsForItsFile)
{
    env.Exec_Raw(
        "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) values (77, 5, 2011, '40');");
    on_export = [](const QString& name) {
        if (name.startsWith("R77_"))
            Exec_Sql("insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1) values (78, 5, 2011, "
                     "'41')");
    };
    Run();
    EXPECT_EQ(Value("select group_concat(CRQ_NUMBER) from ZU_COMM_REQ"), "78");

    on_export = nullptr;
    Run();
    EXPECT_EQ(Receivers("R78_" + Stamp() + ".XML"), std::vector<int>({5}));
    EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ"), "0");
}

}  // namespace
