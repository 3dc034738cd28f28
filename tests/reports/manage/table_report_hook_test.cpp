/*
 * Checks that a table's report run goes through a replaceable hook: with none set the call returns
 * false and prints nothing, and once the manage module has installed its hooks the same call
 * prints one job. The fixture's constructor prepares the rows, the dictionary line with its query
 * and the project holding the report. The destructor clears both hooks before the engine goes, so
 * no later test runs through them.
 */
#include "tests/reports/runs/report_run_fixture.h"

#include "reports/manage/rep_manage.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/report_hooks.h"

#include "tests/support/dictionary_fixture.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class TableReportHook : public TReport_Run_Test {
protected:
    TableReportHook()
    {
        Set_Table_Report_Hook({});  // another test may have installed it
        Exec_Sql(u"create table T_ROWS (N INTEGER)"_s);
        Exec_Sql(u"insert into T_ROWS values (1), (2)"_s);
        engine = std::make_unique<TFrmManagScreen>();
        TDictionary_Builder().Table({.id = 30}).Line(1, QString(),
                                                      u"select N from T_ROWS where N >= [&0] order by N"_s);
        Write_Project(u"Prj_T_30.RAV"_s, uR"(<ReportProject version="1">
 <Report name="REPORT_7">
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="Detail" view="H" height="5"><Text x="0" y="0" w="150" h="5">H {H.N}</Text></Band>
 </Report>
</ReportProject>
)"_s.toUtf8());
    }
    ~TableReportHook() override
    {
        Set_Table_Report_Hook({});
        Set_Report_Manage_Hook({});
        engine.reset();
    }
    std::unique_ptr<TFrmManagScreen> engine;
};

TEST_F(TableReportHook, TheTableRuntimesCallRunsTheTableReportOnceInstalled)
{
    // The value 2 takes the place of [&0], so of the rows 1 and 2 just the second passes N >= 2.
    QVariantList params{2};
    EXPECT_FALSE(Run_Table_Report(30, 1, u"REPORT_7"_s, params));
    EXPECT_TRUE(Fake().Jobs.empty());

    Install_Rep_Manage_Hooks();
    EXPECT_TRUE(Run_Table_Report(30, 1, u"REPORT_7"_s, params));
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages), QStringList{u"H 2"_s});  // over the values handed in
}

}  // namespace
