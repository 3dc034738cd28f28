// The exchange job's customers sent to their plants.

#include "tests/server/exchange/exchange_job_fixture.h"

#include <gtest/gtest.h>

using namespace Exchange_Job_Fixture;

namespace {

TEST_F(ExchangeJob, CustomerGoesToItsPlantsExceptTheOneItCameFrom)
{
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (40, 3);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 40, -1, 0, 0);
)");
    Run();

    EXPECT_EQ(Receivers("C40.XML"), std::vector<int>({5, 12}));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    EXPECT_EQ(Staged(), QStringList());
}

// A plant outside the customer's plants gets a request to ask for the customer, due ten days
// back, while COMM_REQ_XML is set; a supplier's plants count too.
TEST_F(ExchangeJob, CustomerOfSomePlantsQueuesARequestForTheOthers)
{
    Put_INI("CONCRETE", "COMM_REQ_XML", "7");
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS, SUPPLIER) values (41, 0, 'T');
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 41, -1, 0, 5), (-2, 41, 0, 0, 3);
)");
    Run();

    EXPECT_EQ(Receivers("C41.XML"), std::vector<int>({3, 5}));
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS"), "-1");
    TDRXQVQuery q;
    q.SQL.SetText("select CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_DO from ZU_COMM_REQ");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CRQ_STATION").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("CRQ_OP_CODE").AsInteger(), 2011);
    EXPECT_EQ(q.FieldByName("CRQ_PARAM1").AsString(), "41");
    EXPECT_NEAR(q.FieldByName("CRQ_DO").AsDateTime(), Day + 0.5 - 10, 1e-6);
}

// A plant's change that arrives between the read and the mark stays marked for sending: the
// customer goes out again at the next run, not back to that plant.
TEST_F(ExchangeJob, CustomerChangedBetweenReadAndMarkIsNotLost)
{
    env.Exec_Raw(R"(
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_XMT_STATUS) values (40, 0), (41, 0);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
  values (0, 40, -1, 0, 0), (0, 41, -1, 0, 0);
)");
    on_export = [](const QString& name) {
        if (name == "C40.XML") Exec_Sql("update ZU_SUP_CUS set CST_XMT_STATUS = 3 where SUPPLIER_CUSTOMER_CODE = 41");
    };
    Run();
    EXPECT_EQ(Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 41"), "3");

    on_export = nullptr;
    Clear_Plant_Folders();
    Run();
    EXPECT_EQ(Receivers("C41.XML"), std::vector<int>({5, 12}));
    EXPECT_EQ(Receivers("C40.XML"), std::vector<int>());
    EXPECT_EQ(Value("select group_concat(CST_XMT_STATUS) from ZU_SUP_CUS"), "-1,-1");
}

}  // namespace
