/*
 * Prints one stored ticket through Print_Ship_Dock against a test database and checks which
 * report, printer, mode and copy count each run gets. The fixture replaces the report runner with
 * a lambda that records a TRun per call instead of printing. Most tests change code table lines,
 * rows or INI keys through the helpers, call Print and compare the recorded runs. The later ones
 * install runners that throw or read the job name, and pass TShip_Dock_Print_Steps to follow how a
 * print reports progress, resumes and fails.
 */
#include "reports/tickets/ship_dock_print.h"

#include "reports/output/printer_backend.h"
#include "reports/runs/report_runs.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/fake_printer_backend.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Plant 1 of company 100 loads ticket 1/5001 of item B30 (group type 40) for customer 100 at
// site 1.
const char* const Ticket_Rows = R"(
insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_COMPANY_CODE) values
  (100, 'Company', 'T', 100), (1, 'Plant', 'F', 100);
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, FACTORY_BRANCH_RELATION) values (100, 'Customer', 0);
insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_TYPE) values (0, 100, 1, 0);
insert into ZU_ITEM_GROUPS (GROUP_CODE, OBJECT_TYPE) values (1, 40);
insert into ZU_ITEMS (ITEM_CODE, GROUP_CODE) values ('B30', 1);
insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_ITEM, SHD_PHIS_PLANT, SHD_CUST_CODE, SHD_WALKIN_CUST_BR, SHD_SITE)
  values (1, 5001, 'B30', 1, 100, 0, 1);
)";

// [&0] takes the plant and [&1] the ticket number. Keep the text free of single quotes: a later
// test pastes it into a quoted SQL literal to store a changed query.
const QString Ticket_Sql = u"select SHD_PLANT, SHD_NUMBER from ZU_SHIP_DOCK where SHD_PLANT = [&0] and "
                           "SHD_NUMBER = [&1]"_s;

// One run of the report, as the recording runner saw it.
struct TRun {
    // Stays empty when the first query is missing, closed or without rows, which is how an empty
    // layout shows up in a comparison.
    QString source = {};  // "Source_Or_Copy" of the first row
    int copies = 0;
    int mode = 0;
    QString printer = {};
    QString report = {};
    // Compares all five fields, so an expected run that leaves the printer unset also demands that
    // the run was given an empty printer name.
    bool operator==(const TRun&) const = default;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TRun. Without it
// a failed comparison would show the runs as raw bytes.
void PrintTo(const TRun& r, std::ostream* os)
{
    *os << "(" << r.source.toStdString() << ", " << r.copies << ", mode " << r.mode << ", \""
        << r.printer.toStdString() << "\", " << r.report.toStdString() << ")";
}

// A line of code table 121.
struct TFormat {
    int table = 1201;
    int table_2 = 0;
    // With 0 here the default copies of the call decide; any count above 0 in these tests wins
    // over them.
    int copies = 0;
    // 0 means that the format names no printer number, which leaves the choice to the selection
    // row or the plant mapping.
    int printer = 0;
};

// The arguments of a Print_Ship_Dock call after plant and ticket.
struct TCall {
    // Besides standing in for a missing count of the format, a value above 0 makes the copies run
    // in mode 1 where the call asked for mode 0.
    int default_copies = 0;
    bool design = false;
    QString name = {};
    QString key = {};
    int number = 0;
    int mode = 0;
};

// Each test starts with a ticket that prints: site type 0 leads to format 1, and format 1 to table
// 1201 without copies and without a printer number. A test then changes just the link it is about.
class ShipDockPrint : public ::testing::Test {
protected:
    ShipDockPrint()
    {
        In_Service_Mode = true;
        Print_Shd_By_Company = false;
        // The caches outlive a single test, so lines read from an earlier test's database have to
        // go before this one's are read.
        Reset_Code_Table_Caches();
        env.Exec_Raw(QString::fromLatin1(Ticket_Rows));
        // The three tables hold the same query, so a run differs between them by its report name
        // alone, such as ZU_T_1202_0 for table 1202.
        for (int table : {1201, 1202, 1203}) dict.Table({.id = table, .type = u"SQL TABLE"_s}).Line(1, {}, Ticket_Sql);
        // The start positions 1, 7, 13, 19 and 23 must agree with the ones Format packs its values
        // at. A field moved here but not there would be read from the wrong part of the line.
        dict.Table({.id = 121, .detail_kind = 121})
            .Fields({{.id = 1, .name = u"TICKET_PRINT_TBL"_s, .type = 1, .from = 1, .size = 6},
                     {.id = 2, .name = u"TICKET_PRINT_TBL_2"_s, .type = 1, .from = 7, .size = 6},
                     {.id = 3, .name = u"TICKET_PRINT_TBL_3"_s, .type = 1, .from = 13, .size = 6},
                     {.id = 4, .name = u"NUM_OF_COPIES"_s, .type = 1, .from = 19, .size = 4},
                     {.id = 5, .name = u"PRINTER_NUMBER"_s, .type = 1, .from = 23, .size = 4}});
        dict.Table({.id = 3209, .detail_kind = 3209})
            .Field({.id = 1, .name = u"TICKET_PRINT_FORMAT"_s, .type = 1, .from = 1, .size = 4});
        // The ticket's site row has type 0, so this line is what makes format 1 the one used
        // unless a test says otherwise.
        Site_Type_Format(0, 1);
        Format(1, {});
        engine = std::make_unique<TFrmManagScreen>();
        // The lambda writes to the runs of this fixture object, so it must not stay installed
        // after the object is gone.
        Set_Ship_Dock_Report_Runner([this](TDRXQVQuery* q1, TDRXQVQuery*, TDRXQVQuery*, const QString& name,
                                           const QString& type, int obj, int no, int mode, int copies,
                                           const QString& output) {
            TRun run{.copies = copies, .mode = mode, .printer = output};
            // A run may arrive without a report name. The name is then built from type, object and
            // number, so that tests can compare one text in both cases.
            run.report = name.isEmpty() ? Rep_Report_Name(type, obj, no) : name;
            // First and the field read need a row, so a query that is closed or empty leaves the
            // source blank and the run is still recorded.
            if (q1 && q1->Active() && !q1->IsEmpty()) {
                q1->First();
                run.source = q1->FieldByName(u"Source_Or_Copy"_s).AsString();
            }
            runs.push_back(run);
        });
    }
    ~ShipDockPrint() override
    {
        // Goes first, because the runner refers to this object. It also drops the runners that
        // tests put in its place, whose captured locals have ended by now.
        Set_Ship_Dock_Report_Runner({});
        engine.reset();
        // The cached lines belong to the database of this test, which ends with the fixture.
        Reset_Code_Table_Caches();
        Print_Shd_By_Company = false;
    }

    // Replaces the line, so a loop can call it for the same format in each case. The third table
    // is written as 0.
    void Format(int line, const TFormat& f)
    {
        Exec_Sql(u"delete from ZUVALUES where TABLEID = 121 and LINEID = %1"_s.arg(line));
        Insert_Code_Line(121, line, {},
                         Pack({{1, QString::number(f.table)}, {7, QString::number(f.table_2)}, {13, u"0"_s},
                               {19, QString::number(f.copies)}, {23, QString::number(f.printer)}}));
        // Without this the next print could still work with the line that was just deleted.
        Reset_Code_Table_Caches();
    }
    // Inserts without deleting first, unlike Format, so it is meant to be called once per site
    // type within a test. The constructor has already used type 0.
    void Site_Type_Format(int site_type, int format)
    {
        Insert_Code_Line(3209, site_type, {}, Pack({{1, QString::number(format)}}));
        Reset_Code_Table_Caches();
    }

    // Returns the runs of this call alone, in the order they were sent. The list stays empty when
    // a test has installed a runner of its own.
    std::vector<TRun> Print(const TCall& c = {})
    {
        runs.clear();
        Print_Ship_Dock(1, 5001, c.mode, c.default_copies, c.design, c.name, c.key, c.number);
        return runs;
    }
    // The printer of the original.
    QString Printer(const TCall& c = {})
    {
        const std::vector<TRun> printed = Print(c);
        // An empty printer name is a valid result, so a print without any run gets a text of its
        // own and can't pass for it.
        return printed.empty() ? u"(nothing printed)"_s : printed.front().printer;
    }

    static void Put_Concrete(const std::map<QString, QString>& keys)
    {
        // DEFAULT_PRINTER is kept in the GENERAL section and the other keys in CONCRETE; a key
        // written to the wrong section would leave the case testing the fallback instead.
        for (const auto& [key, value] : keys) Put_INI(key == u"DEFAULT_PRINTER"_s ? u"GENERAL"_s : u"CONCRETE"_s, key, value);
    }

    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
    std::vector<TRun> runs;
};

// A name given in the call wins, then the printer key of the call, then SHIP_DOCK_PRINTER with a
// number appended, and last the same key without a number. The number in the call goes before the
// one of the format.
TEST_F(ShipDockPrint, ThePrinterComesFromTheNameTheKeyAndTheNumberInThatOrder)
{
    struct TCase {
        const char* what;
        std::map<QString, QString> ini = {};
        int format_printer = 0;
        TCall call = {};
        QString want;
    };
    // With format printer 3, SHIP_DOCK_PRINTER3 is "AB", too short to count as a printer, so
    // SHIP_DOCK_PRINTER gives HP_MAIN. "DEF" refers on to DEFAULT_PRINTER, whose " HP_DEF " comes
    // back trimmed. The number 5 in the call picks SHIP_DOCK_PRINTER5 although the format says 2.
    const std::vector<TCase> cases = {
        {.what = "number 2", .ini = {{u"SHIP_DOCK_PRINTER2"_s, u"HP_YARD"_s}}, .format_printer = 2,
         .want = u"HP_YARD"_s},
        {.what = "two characters fall back to the key",
         .ini = {{u"SHIP_DOCK_PRINTER3"_s, u"AB"_s}, {u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s}}, .format_printer = 3,
         .want = u"HP_MAIN"_s},
        {.what = "DEF", .ini = {{u"SHIP_DOCK_PRINTER2"_s, u"DEF"_s}, {u"DEFAULT_PRINTER"_s, u" HP_DEF "_s}},
         .format_printer = 2, .want = u"HP_DEF"_s},
        {.what = "nothing set: the report printer", .format_printer = 2, .want = u""_s},
        {.what = "the terminal's key",
         .ini = {{u"TERM_PRN"_s, u" Yard laser "_s}, {u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s}},
         .call = {.key = u"TERM_PRN"_s}, .want = u"Yard laser"_s},
        {.what = "a given name",
         .ini = {{u"SHIP_DOCK_PRINTER2"_s, u"HP_YARD"_s}, {u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s}},
         .format_printer = 2, .call = {.name = u"EPSON1"_s}, .want = u"EPSON1"_s},
        {.what = "the call's number",
         .ini = {{u"SHIP_DOCK_PRINTER5"_s, u"HP5"_s}, {u"SHIP_DOCK_PRINTER2"_s, u"HP_YARD"_s}},
         .format_printer = 2, .call = {.number = 5}, .want = u"HP5"_s},
    };
    // INI values last from one case to the next, so each key used by the cases is first set to
    // "*", which counts as no printer. A key added to a case has to be added here too.
    const std::map<QString, QString> unset = {
        {u"SHIP_DOCK_PRINTER"_s, u"*"_s},  {u"SHIP_DOCK_PRINTER2"_s, u"*"_s}, {u"SHIP_DOCK_PRINTER3"_s, u"*"_s},
        {u"SHIP_DOCK_PRINTER5"_s, u"*"_s}, {u"TERM_PRN"_s, u"*"_s},           {u"DEFAULT_PRINTER"_s, u"*"_s}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Put_Concrete(unset);
        // Has to follow the reset, which would otherwise wipe the values of the case.
        Put_Concrete(c.ini);
        Format(1, {.printer = c.format_printer});
        EXPECT_EQ(Printer(c.call), c.want);
    }
}

TEST_F(ShipDockPrint, TheFormatsPrinterNumberOutranksTheSelectionRowsAndThatTheMappings)
{
    Put_Concrete({{u"SHIP_DOCK_PRINTER1"_s, u"P_ONE"_s}, {u"SHIP_DOCK_PRINTER2"_s, u"P_TWO"_s},
                  {u"SHIP_DOCK_PRINTER3"_s, u"P_THREE"_s}});
    struct TCase {
        int mapping, selection, format;
        QString want;
    };
    // 0 means no choice at that level. With 1, 2 and 3 set, the format's 3 gives P_THREE; with the
    // mapping's 1 alone, SHIP_DOCK_PRINTER1 gives P_ONE.
    const std::vector<TCase> cases = {
        {.mapping = 1, .selection = 2, .format = 3, .want = u"P_THREE"_s},
        {.mapping = 1, .selection = 0, .format = 0, .want = u"P_ONE"_s},
        {.mapping = 0, .selection = 2, .format = 0, .want = u"P_TWO"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        // Both tables are emptied so that each case finds exactly its own mapping and selection
        // row.
        Exec_Sql(u"delete from ZU_PLANT_MAPPING"_s);
        Exec_Sql(u"delete from ZU_PRINT_FRMT_SLCT_SHD"_s);
        Exec_Sql(u"insert into ZU_PLANT_MAPPING values (1, 100, 40, 0, 0, %1)"_s.arg(c.mapping));
        Exec_Sql(u"insert into ZU_PRINT_FRMT_SLCT_SHD values (0, 40, 1, %1)"_s.arg(c.selection));
        Format(1, {.printer = c.format});
        EXPECT_EQ(Printer(), c.want);
    }
}

TEST_F(ShipDockPrint, TheOriginalPrintsOnceAndTheCopiesInOneMoreRun)
{
    struct TCase {
        int num_of_copies, default_copies;
        QString key = {};
        std::vector<TRun> want;
    };
    // The expected printer is left empty, since no printer key is set in this test.
    const TRun original{.source = u"Original"_s, .copies = 1, .mode = 0, .report = u"ZU_T_1201_0"_s};
    const auto copy = [](int copies, int mode) {
        return TRun{.source = u"Copy"_s, .copies = copies, .mode = mode, .report = u"ZU_T_1201_0"_s};
    };
    // A format count of 2 with 3 default copies prints 2 copies, yet in mode 1: the format decides
    // how many, the default decides the mode. With the key "none" the original is left out and the
    // copies run alone.
    const std::vector<TCase> cases = {
        {.num_of_copies = 2, .default_copies = 0, .want = {original, copy(2, 0)}},
        {.num_of_copies = 0, .default_copies = 0, .want = {original}},
        {.num_of_copies = 0, .default_copies = 3, .want = {original, copy(3, 1)}},
        {.num_of_copies = 2, .default_copies = 3, .want = {original, copy(2, 1)}},
        {.num_of_copies = 1, .default_copies = 0, .key = u"none"_s, .want = {copy(1, 0)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.num_of_copies << ", " << c.default_copies << " " << c.key.toStdString());
        Format(1, {.copies = c.num_of_copies});
        EXPECT_EQ(Print({.default_copies = c.default_copies, .key = c.key}), c.want);
    }
}

// A file takes no copies: each copy goes to a file of its own beside the original's.
TEST_F(ShipDockPrint, AFileOutputGetsAFileForEachCopyBesideTheOriginal)
{
    struct TCase {
        QString printer;
        int copies;
        QStringList want;  // printer and copies of each run
    };
    // For SHIP_DOCK.PDF the copy number goes before the extension, giving SHIP_DOCK-copy1.PDF and
    // SHIP_DOCK-copy2.PDF with one copy each. Yard_Laser is no file, so its two copies stay one
    // run of x2.
    const std::vector<TCase> cases = {
        {.printer = u"run\\tickets\\SHIP_DOCK.PDF"_s, .copies = 2,
         .want = {u"Original run\\tickets\\SHIP_DOCK.PDF x1"_s, u"Copy run\\tickets\\SHIP_DOCK-copy1.PDF x1"_s,
                  u"Copy run\\tickets\\SHIP_DOCK-copy2.PDF x1"_s}},
        {.printer = u"out/t.txt"_s, .copies = 1, .want = {u"Original out/t.txt x1"_s, u"Copy out/t-copy1.txt x1"_s}},
        {.printer = u"Yard_Laser"_s, .copies = 2, .want = {u"Original Yard_Laser x1"_s, u"Copy Yard_Laser x2"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        Put_Concrete({{u"SHIP_DOCK_PRINTER"_s, c.printer}});
        Format(1, {.copies = c.copies});
        QStringList printed;
        for (const TRun& run : Print()) printed << u"%1 %2 x%3"_s.arg(run.source, run.printer).arg(run.copies);
        EXPECT_EQ(printed, c.want);
    }
}

TEST_F(ShipDockPrint, TheFormatComesFromTheSiteTypeWithoutASelectionRowAndTheVariantFromTheCompany)
{
    // Site type 4 leads to format 2, and that to table 1202. The report name therefore proves both
    // steps of the lookup.
    Exec_Sql(u"update ZU_SITES set SITE_TYPE = 4"_s);
    Site_Type_Format(4, 2);
    Format(2, {.table = 1202});
    EXPECT_EQ(Print().front().report, u"ZU_T_1202_0"_s);

    // No line of the site type: format 0.
    Exec_Sql(u"update ZU_SITES set SITE_TYPE = 7"_s);
    Format(0, {.table = 1203});
    EXPECT_EQ(Print().front().report, u"ZU_T_1203_0"_s);

    Exec_Sql(u"update ZU_SITES set SITE_TYPE = 0"_s);
    // The key ends in 100, the company code of plant 1, and its value 2 becomes the last part of
    // the report name.
    Put_INI(u"CONCRETE"_s, u"PRINT_SHD_BY_COMPANY_100"_s, u"2"_s);
    Print_Shd_By_Company = true;
    EXPECT_EQ(Print().front().report, u"ZU_T_1201_2"_s);
    // The INI key is still set, so the return to variant 0 shows that the flag alone switches the
    // company variant on.
    Print_Shd_By_Company = false;
    EXPECT_EQ(Print().front().report, u"ZU_T_1201_0"_s);
}

TEST_F(ShipDockPrint, ADesignRequestOpensTheDesignerByTheDesignMode)
{
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s);
    Format(1, {.copies = 2});
    // The mixed case shows that the value is read without regard to case.
    Put_INI(u"GENERAL"_s, u"DESIGN_MODE"_s, u"tRUE"_s);
    // The designer gets a single run in mode 3 without a printer, though the call asks for mode 2
    // and the format for 2 copies. With DESIGN_MODE off the same call keeps mode 2 and goes to
    // HP_MAIN, again as one run.
    EXPECT_EQ(Print({.design = true, .mode = 2}),
              std::vector<TRun>({{.source = u"Copy"_s, .copies = 1, .mode = 3, .report = u"ZU_T_1201_0"_s}}));
    Put_INI(u"GENERAL"_s, u"DESIGN_MODE"_s, u"F"_s);
    EXPECT_EQ(Print({.design = true, .mode = 2}),
              std::vector<TRun>({{.source = u"Copy"_s, .copies = 1, .mode = 2, .printer = u"HP_MAIN"_s,
                                  .report = u"ZU_T_1201_0"_s}}));
}

TEST_F(ShipDockPrint, ATicketWithoutItsSiteRowPrintsNothingAndAnEmptyQueryItsEmptyLayout)
{
    // The count is compared after the print to show that a print which stops early leaves no table
    // records behind.
    const int records = Tbl_Obj_List->Count();
    Exec_Sql(u"delete from ZU_SITES"_s);
    EXPECT_TRUE(Print().empty());
    EXPECT_EQ(Tbl_Obj_List->Count(), records);

    Exec_Sql(u"insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_TYPE) values (0, 100, 1, 0)"_s);
    // The added condition lets the query open without error but return no row, which is a
    // different case from the failing query tested further down.
    Exec_Sql(u"update ZUVALUES set DATA = '%1 and 1 = 0' where TABLEID = 1201"_s.arg(Ticket_Sql));
    // Starting at -1 makes sure that the table number checked below was written by the call.
    int copies = -1, number = -1, table = -1;
    // False tells that there is no row, but the table is still found, and Print_Ship_Dock goes on
    // to send one run with an empty source.
    EXPECT_FALSE(Prepare_Ship_Dock_Print(1, 5001, copies, false, number, table));
    EXPECT_EQ(table, 1201);
    EXPECT_EQ(Print(), std::vector<TRun>({{.source = u""_s, .copies = 1, .report = u"ZU_T_1201_0"_s}}));
    EXPECT_EQ(Ship_Dock_Print_Slots, nullptr);
}

// A failing print query leaves Print_Ship_Dock with its error, naming the report and printer it
// was for, and without its table records.
TEST_F(ShipDockPrint, AQueryThatFailsToOpenRaisesAndReleasesThePrintQueries)
{
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s);
    dict.Table({.id = 1204, .type = u"SQL TABLE"_s}).Line(1, {}, u"select NO_SUCH_COLUMN from ZU_SHIP_DOCK"_s);
    // The first table stays 1201 and can be opened; the second one fails. The error still names
    // the report of the first, ZU_T_1201_0.
    Format(1, {.table_2 = 1204});
    const int records = Tbl_Obj_List->Count();
    try {
        Print();
        ADD_FAILURE() << "no error";
    } catch (const EShip_Dock_Print_Error& e) {
        EXPECT_EQ(e.Report, u"ZU_T_1201_0"_s);
        EXPECT_EQ(e.Printer, u"HP_MAIN"_s);
        EXPECT_TRUE(e.Message().contains(u"NO_SUCH_COLUMN"_s)) << e.Message().toStdString();
    }
    // The queries are opened before anything is sent, so a failure in the second one must not
    // leave a printed original behind.
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Tbl_Obj_List->Count(), records);
    EXPECT_EQ(Ship_Dock_Print_Slots, nullptr);
}

// A print tells each run the printer accepted (all done after the last), resumes after an
// original accepted before, and a run that fails raises with the ticket's report and printer.
TEST_F(ShipDockPrint, APrintTellsEachAcceptedRunResumesAfterTheOriginalAndNamesTheFailedRun)
{
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, u"HP_MAIN"_s);
    struct TCase {
        const char* what;
        int copies = 2;
        bool original_done = false;
        QString failing = {};  // the copy text of the run that fails
        QStringList want_runs;
        std::vector<bool> want_accepted;
    };
    // Accepted gets false while copies are still due and true after the last run, so an original
    // with copies gives false, true and an original alone gives true. When the original fails,
    // nothing is accepted and the copies are not tried.
    const std::vector<TCase> cases = {
        {.what = "original and copies", .want_runs = {u"Original"_s, u"Copy"_s}, .want_accepted = {false, true}},
        {.what = "the original alone", .copies = 0, .want_runs = {u"Original"_s}, .want_accepted = {true}},
        {.what = "after the original", .original_done = true, .want_runs = {u"Copy"_s}, .want_accepted = {true}},
        {.what = "the copies fail", .failing = u"Copy"_s, .want_runs = {u"Original"_s, u"Copy"_s},
         .want_accepted = {false}},
        {.what = "the original fails", .failing = u"Original"_s, .want_runs = {u"Original"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Format(1, {.copies = c.copies});
        QStringList sources;
        // Captures locals of this pass by reference, so it is installed anew in each pass before
        // the print.
        Set_Ship_Dock_Report_Runner([&](TDRXQVQuery* q1, TDRXQVQuery*, TDRXQVQuery*, const QString&, const QString&,
                                        int, int, int, int, const QString&) {
            q1->First();
            sources << q1->FieldByName(u"Source_Or_Copy"_s).AsString();
            // The source is noted before the throw, so the failing run is part of the expected
            // runs although it was not accepted.
            if (sources.last() == c.failing) throw EDrxError(u"HP_MAIN: out of paper"_s);
        });
        std::vector<bool> accepted;
        const TShip_Dock_Print_Steps steps{.Original_Done = c.original_done,
                                           .Accepted = [&](bool all_done) { accepted.push_back(all_done); }};
        try {
            EXPECT_TRUE(Print_Ship_Dock(1, 5001, 0, 0, false, QString(), QString(), 0, steps));
            // Reached only without an error. Together with the opposite check in the handler it
            // makes sure that exactly the cases with a failing run raise.
            EXPECT_TRUE(c.failing.isEmpty());
        } catch (const EShip_Dock_Print_Error& e) {
            EXPECT_FALSE(c.failing.isEmpty());
            EXPECT_EQ(e.Report, u"ZU_T_1201_0"_s);
            EXPECT_EQ(e.Printer, u"HP_MAIN"_s);
            EXPECT_EQ(e.Message(), u"HP_MAIN: out of paper"_s);
        }
        EXPECT_EQ(sources, c.want_runs);
        EXPECT_EQ(accepted, c.want_accepted);
        EXPECT_EQ(Ship_Dock_Print_Slots, nullptr);
    }
}

// Each run goes under a job name of its own, told before it is sent. A run an earlier print sent
// under the name now in flight is looked for on the printer: held there, it counts as accepted
// and is not sent again; a file is written again; a printer that cannot tell fails the print.
TEST_F(ShipDockPrint, ARunInFlightIsSentAgainOnlyWhenThePrinterDoesNotHoldIt)
{
    TFake_Printer_Scope printers;
    const QString held = u"ticket 1/5001 original 2026-12-17T08:00:00.000Z"_s;
    const QString held_copies = u"ticket 1/5001 copies 2026-12-17T08:00:00.000Z"_s;
    // The fake printer holds one job for each part of the ticket. A case finds its job only when
    // the name matches in full, including the time.
    printers.Fake().Jobs = {{.Printer = u"HP_MAIN"_s, .Copies = 1, .Name = held},
                            {.Printer = u"HP_MAIN"_s, .Copies = 2, .Name = held_copies}};
    struct TCase {
        const char* what;
        QString key = u"HP_MAIN"_s;
        bool original_done = false;
        QString in_flight;
        QString unanswered = {};
        QStringList want_runs;
        std::vector<bool> want_accepted;
    };
    // A held original is not sent but still reported, so Accepted gives false, true with a single
    // run. The name at 09:00 is not held and the original goes out again. A copies name doesn't
    // settle a due original. For the file, three runs give just two reports, as both copy files
    // belong to one part.
    const std::vector<TCase> cases = {
        {.what = "the original held", .in_flight = held, .want_runs = {u"Copy"_s}, .want_accepted = {false, true}},
        {.what = "the original not held", .in_flight = u"ticket 1/5001 original 2026-12-17T09:00:00.000Z"_s,
         .want_runs = {u"Original"_s, u"Copy"_s}, .want_accepted = {false, true}},
        {.what = "the copies held", .original_done = true, .in_flight = held_copies, .want_accepted = {true}},
        {.what = "a name of the copies while the original is due", .in_flight = held_copies,
         .want_runs = {u"Original"_s, u"Copy"_s}, .want_accepted = {false, true}},
        {.what = "a file", .key = u"run\\SHIP_DOCK.PDF"_s, .in_flight = held,
         .want_runs = {u"Original"_s, u"Copy"_s, u"Copy"_s}, .want_accepted = {false, true}},
        {.what = "the printer cannot tell", .in_flight = held, .unanswered = u"the print server does not answer"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, c.key);
        Format(1, {.copies = 2});
        printers.Fake().Unanswered = c.unanswered;
        QStringList sources, run_names, told;
        Set_Ship_Dock_Report_Runner([&](TDRXQVQuery* q1, TDRXQVQuery*, TDRXQVQuery*, const QString&, const QString&,
                                        int, int, int, int, const QString&) {
            q1->First();
            sources << q1->FieldByName(u"Source_Or_Copy"_s).AsString();
            // Read inside the runner, where the name in force is the one the run is sent under.
            run_names << TPrint_Job_Name::Current();
        });
        std::vector<bool> accepted;
        const TShip_Dock_Print_Steps steps{.Original_Done = c.original_done,
                                           .In_Flight = c.in_flight,
                                           .Submitting = [&](const QString& name) { told << name; },
                                           .Accepted = [&](bool all_done) { accepted.push_back(all_done); }};
        try {
            EXPECT_TRUE(Print_Ship_Dock(1, 5001, 0, 0, false, QString(), QString(), 0, steps));
            EXPECT_TRUE(c.unanswered.isEmpty());
        } catch (const EShip_Dock_Print_Error& e) {
            EXPECT_EQ(e.Message(), c.unanswered);
            EXPECT_EQ(e.Printer, u"HP_MAIN"_s);
        }
        EXPECT_EQ(sources, c.want_runs);
        EXPECT_EQ(accepted, c.want_accepted);
        // the copies' files are one run
        run_names.removeDuplicates();
        // Equal lists mean that each name was told through Submitting, in the order of sending,
        // and that a held part, which is not sent, was not told.
        EXPECT_EQ(run_names, told);
        QStringList parts = sources;
        parts.removeDuplicates();
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(told.size(), parts.size());
        for (qsizetype i = 0; i < told.size(); ++i) {
            const QString part = parts[i] == u"Original"_s ? u"original"_s : u"copies"_s;
            EXPECT_TRUE(told[i].startsWith(u"ticket 1/5001 "_s + part + u' ')) << told[i].toStdString();
            // A run that is sent again gets a new name, so it can be told apart from the earlier
            // attempt.
            EXPECT_NE(told[i], c.in_flight);
        }
    }
    // The job name of a run holds for that run alone; afterwards the general name is back, even
    // after the last case, which raised.
    EXPECT_EQ(TPrint_Job_Name::Current(), u"QV_WOLK"_s);
}

}  // namespace
