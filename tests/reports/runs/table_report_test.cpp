/*
 * Runs table reports end to end on a test database and checks the fake printer's jobs, a PDF, the
 * logs and the progress globals. A test stores a table's SQL definition and a project file whose
 * name carries the table number, then starts the report through the fixture. Both must exist
 * before the run, which finds them by that number. The fixture supplies rows 1, 2 and 3, so a
 * filter such as N > 1 decides which texts are expected.
 */
#include "tests/reports/runs/report_run_fixture.h"

#include "reports/runs/rep_connections.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/drx_error.h"

#include "tests/reports/output/pdf_reader.h"
#include "tests/support/dictionary_fixture.h"

#include <QDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A project with one report over connection 1 (view H) and connection 2 (view L).
QByteArray Project(const QString& report, const QString& detail_text = u"H {H.N}"_s)
{
    // The two-argument arg fills both markers in one pass, so a percent sign in detail_text is not
    // taken for a marker. The L band prints nothing when the run has no second query, so one
    // project serves plain and master-detail reports.
    return (uR"(<ReportProject version="1">
 <Report name="%1">
  <DataView name="H" connection="RPQueryConnection1"/>
  <DataView name="L" connection="RPQueryConnection2"/>
  <Band kind="Detail" view="H" height="5"><Text x="0" y="0" w="150" h="5">%2</Text></Band>
  <Band kind="Detail" view="L" height="5"><Text x="0" y="0" w="150" h="5">L {L.N}</Text></Band>
 </Report>
</ReportProject>
)"_s.arg(report, detail_text))
        .toUtf8();
}

class TableReport : public TReport_Run_Test {
protected:
    TableReport()
    {
        Exec_Sql(u"create table T_ROWS (N INTEGER, NAME TEXT)"_s);
        Exec_Sql(u"insert into T_ROWS values (1, 'one'), (2, 'two'), (3, 'three')"_s);
        engine = std::make_unique<TFrmManagScreen>();
    }
    ~TableReport() override
    {
        // The engine goes while the dictionary and the inherited environment still exist. The
        // working directory is put back because one test moves it into the temporary folder.
        engine.reset();
        QDir::setCurrent(cwd_);
    }

    // A definition of one SQL line.
    void Def(const TTable_Def& def, const QString& sql)
    {
        // Line takes no table number, so it has to follow the Table call whose SQL it supplies.
        dict.Table(def);
        dict.Line(1, QString(), sql);
    }
    void Rep_Def(int table, const QString& desc, const QString& name, const QString& file)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME, REP_EXCEL_FNAME)"
                      " values ('T', :OBJ, 1, :DESCR, :NAME, :FNAME)"_s);
        q.ParamByName(u"OBJ"_s).SetAsInteger(table);
        q.ParamByName(u"DESCR"_s).SetAsString(desc);
        q.ParamByName(u"NAME"_s).SetAsString(name);
        q.ParamByName(u"FNAME"_s).SetAsString(file);
        q.ExecSQL();
    }
    void Run(int table, const QString& desc, QVariantList params = {}, int mode = 1)
    {
        Prepare_And_Execute_Table_Report(table, mode, desc, params);
    }
    QStringList Printed()
    {
        QStringList all;
        for (const auto& job : printers.Fake().Jobs) all << Page_Texts(job.Pages);
        return all;
    }

    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;

private:
    QString cwd_ = QDir::currentPath();
};

// No ZU_REP_DEF row exists here, so REPORT_7 itself serves as the report name. Afterwards the
// progress id is back at 0, while the operation total keeps the row count, 3.
TEST_F(TableReport, WithoutADefinitionRowTheDescriptionIsTheReportOnThePreselectedPrinter)
{
    Def({.id = 30}, u"select N from T_ROWS order by N"_s);
    Write_Project(u"Prj_T_30.RAV"_s, Project(u"REPORT_7"_s));
    Put_INI(u"GENERAL"_s, u"LOG_DebugSQL"_s, env.Path(u"debug_sql.log"_s));

    Run(30, u"REPORT_7"_s);

    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Fake().Jobs[0].Printer, u"P0"_s);
    EXPECT_EQ(Printed(), QStringList({u"H 1"_s, u"H 2"_s, u"H 3"_s}));
    EXPECT_EQ(Log().filter(u"Report REPORT_7"_s),
              QStringList({u"Report REPORT_7 printed on P0 without its setup dialog"_s}));
    EXPECT_EQ(Log_Messages(env.Read_Lines(u"debug_sql.log"_s)).filter(u"(Prepare_And_Execute_Table_Report): "_s),
              QStringList({u"30(Prepare_And_Execute_Table_Report):  select N from T_ROWS order by N "_s}));
    EXPECT_EQ(Global_Progress_Id, 0);
    EXPECT_EQ(Global_Total_Operations, 3);
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
}

// The output name is relative, hence the change of working directory. The padded description still
// finds its row, and table 31 shares that description, so the lookup must also use the table
// number. Parameter 1 keeps rows 2 and 3, which gives two operations.
TEST_F(TableReport, ADefinitionRowNamesTheReportAndItsOutputFile)
{
    QDir::setCurrent(env.Dir());
    Def({.id = 30}, u"select N from T_ROWS where N > [&0] order by N"_s);
    Write_Project(u"Prj_T_30.RAV"_s, Project(u"Daily"_s));
    Rep_Def(30, u"Daily run"_s, u"Daily"_s, u"out/daily.pdf"_s);
    Rep_Def(31, u"Daily run"_s, u"Other"_s, u"out/other.pdf"_s);

    Run(30, u"  Daily run "_s, {1});

    EXPECT_TRUE(Fake().Jobs.empty());
    const std::vector<TPdf_Page> pdf = Read_Pdf(env.Path(u"out/daily.pdf"_s));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].Text.simplified().remove(u' '), u"H2H3"_s);  // poppler drops the blanks
    EXPECT_EQ(Global_Total_Operations, 2);
    EXPECT_TRUE(Errors().isEmpty());
}

// T_TWO exists only in the second database, so printing 22 proves that kind_id 2 chose the
// connection.
TEST_F(TableReport, APositiveKindRunsTheQueryOnThatDatabase)
{
    const QString two = env.Path(u"two.db"_s);
    TDb_Env::Create_Database(two);
    env.Write_File(u"two.def"_s, TDb_Env::Db_Def_Lines(TDb_Path::Native, two));
    Exec_Sql(u"insert into ZUDATABASES values (2, 'two', 'T', '%1', '')"_s.arg(env.Path(u"two.def"_s)));
    // The ZUDATABASES row has to be in place before the reconnect. The assignment below builds the
    // new engine before it destroys the old one.
    env.Reconnect();
    engine = std::make_unique<TFrmManagScreen>();
    TDRXQVQuery on_two;
    on_two.SetDatabaseNumber(2);
    on_two.SQL.SetText(u"create table T_TWO (N INTEGER)"_s);
    on_two.ExecSQL();
    on_two.SQL.SetText(u"insert into T_TWO values (22)"_s);
    on_two.ExecSQL();
    Def({.id = 30, .kind_id = 2}, u"select N from T_TWO"_s);
    Write_Project(u"Prj_T_30.RAV"_s, Project(u"REPORT_7"_s));

    Run(30, u"REPORT_7"_s);

    EXPECT_EQ(Printed(), QStringList({u"H 22"_s}));
}

// Parameter 9 serves both queries. In the totals, K1 <> 9 drops the row of 100 and leaves 2 + 3 =
// 5 for key 1 and 4 for key 2; in the report, 9 = 9 lets those rows through.
TEST_F(TableReport, ANegativeKindComputesThoseTotalsFirstWithTheSameParameters)
{
    Exec_Sql(u"create table T_SUM (K1 INTEGER, Q REAL)"_s);
    Exec_Sql(u"insert into T_SUM values (1, 2), (1, 3), (2, 4), (9, 100)"_s);
    Def({.id = 12, .type = u"SQL TABLE"_s}, u"select K1, Q from T_SUM where K1 <> [&0]"_s);
    dict.Kind(-12);
    dict.Fields({{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                 {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}});
    Def({.id = 32, .kind_id = -12},
        u"select TBS_KEY1_INT as N, TBS_TOTAL_1 as T from ZU_TOTAL_RES where TBS_OWNER = 0 and [&0] = 9"
        " order by TBS_KEY1_INT"_s);
    Write_Project(u"Prj_T_32.RAV"_s, Project(u"REPORT_7"_s, u"{H.N}: {H.T:0.0}"_s));

    Run(32, u"REPORT_7"_s, {9});

    EXPECT_EQ(Printed(), QStringList({u"1: 5.0"_s, u"2: 4.0"_s}));
}

// The field setup of table 12 makes the totals raise, so the exception leaves Run before anything
// is printed. The progress id must still return to 0.
TEST_F(TableReport, AnErrorOfTheTotalsReachesTheCallerAndTheQueriesAreFreed)
{
    Exec_Sql(u"create table T_SUM (K1 INTEGER, Q REAL)"_s);
    Def({.id = 12, .type = u"SQL TABLE"_s}, u"select K1, Q from T_SUM"_s);
    dict.Kind(-12);
    dict.Fields({{.id = 1, .name = u"Q"_s, .type = 2, .reportp = 10}});
    Def({.id = 32, .kind_id = -12}, u"select N from T_ROWS"_s);
    Write_Project(u"Prj_T_32.RAV"_s, Project(u"REPORT_7"_s));

    EXPECT_THROW(Run(32, u"REPORT_7"_s), EDrxError);
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_EQ(Global_Progress_Id, 0);
}

// With 5 the detail query finds nothing and the whole report is dropped, although the master has
// its row. With 2 it finds 3, printed after the master row.
TEST_F(TableReport, ADetailDefinitionRunsOnlyWithDetailRows)
{
    Put_INI(u"GENERAL"_s, u"LOG_DebugSQL"_s, env.Path(u"debug_sql.log"_s));
    Def({.id = 33, .details_table = 34}, u"select N from T_ROWS where N = 1"_s);
    Def({.id = 34}, u"select N from T_ROWS where N > [&0]"_s);
    Write_Project(u"Prj_T_33.RAV"_s, Project(u"REPORT_7"_s));

    Run(33, u"REPORT_7"_s, {5});
    EXPECT_TRUE(Fake().Jobs.empty());
    Run(33, u"REPORT_7"_s, {2});
    EXPECT_EQ(Printed(), QStringList({u"H 1"_s, u"L 3"_s}));
    EXPECT_EQ(Log_Messages(env.Read_Lines(u"debug_sql.log"_s)).filter(u"(build_more): "_s),
              QStringList({u"34(build_more):  select N from T_ROWS where N > 5 "_s,
                           u"34(build_more):  select N from T_ROWS where N > 2 "_s}));
}

// Table 30 has a definition but no matching row, and table 99 has no definition; both runs end
// without a job or an error.
TEST_F(TableReport, NothingRunsWithoutRowsOrWithoutADefinition)
{
    Def({.id = 30}, u"select N from T_ROWS where N > 10"_s);
    Write_Project(u"Prj_T_30.RAV"_s, Project(u"REPORT_7"_s));
    Run(30, u"REPORT_7"_s);
    Run(99, u"REPORT_7"_s);
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_TRUE(Log().filter(u"REPORT_7"_s).isEmpty());
    EXPECT_TRUE(Errors().isEmpty());
}

}  // namespace
