// The print marks of the ticket run on the demo's ticket: the demo's print format and report
// through the installed ticket printing, onto a recording printer ("HP1") that may refuse jobs.

#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/demo_ticket_run.h"
#include "tests/support/fake_printer_backend.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// One printed job as the ticket it shows.
struct TPrinted {
    int number = 0;
    bool copy = false;
    bool operator==(const TPrinted&) const = default;
};

void PrintTo(const TPrinted& p, std::ostream* os)
{
    *os << p.number << (p.copy ? " copy" : " original");
}

// What another connection sees of the file: only what was committed.
int Committed_Count(const QString& db_file, const QString& sql)
{
    sqlite3* db = nullptr;
    int count = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(db_file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

const QString Refused = u"HP1: queue not accepting jobs"_s;

class ShipDockPrintMarks : public ::testing::TestWithParam<TDb_Path> {
protected:
    ShipDockPrintMarks()
    {
        // The demo's temporary ticket, to add more of its kind.
        env.Exec_Raw(u"create table TEMP_TEMPLATE as select * from ZU_SHD_TEMP where SDT_SHD_NUM = 5001"_s);
        Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, u"HP1"_s);
        Fake().Refuse = [this](const TFake_Printer_Backend::TJob&) {
            ++tries;
            if (refusing) throw EDrxError(Refused);
        };
    }

    TFake_Printer_Backend& Fake() { return printers.Fake(); }

    // A temporary ticket like the demo's with its own number (also its stamp).
    void Add_Temp(int number) const
    {
        env.Exec_Raw(u"update TEMP_TEMPLATE set SDT_DATE = %1, SDT_SHD_NUM = %1;"
                     "insert into ZU_SHD_TEMP select * from TEMP_TEMPLATE;"_s.arg(number));
    }
    // The demo's format 1 with copies.
    static void Format_Copies(int copies)
    {
        Exec_Sql(u"update ZUVALUES set DATA = '%1' where TABLEID = 121 and LINEID = 1"_s.arg(
            Pack({{1, u"1201"_s}, {7, u"1202"_s}, {13, u"0"_s}, {19, QString::number(copies)}, {23, u"0"_s}})));
        Reset_Code_Table_Caches();
    }

    std::vector<TPrinted> Printed()
    {
        std::vector<TPrinted> out;
        for (const TFake_Printer_Backend::TJob& job : Fake().Jobs) {
            TPrinted p;
            for (const TReport_Page& page : job.Pages.Pages)
                for (const TPage_Item& item : page.Items)
                    if (const auto* text = std::get_if<TPage_Text>(&item)) {
                        if (text->Text == u"Copy"_s) p.copy = true;
                        if (QRegularExpression(u"^5\\d{3}$"_s).match(text->Text).hasMatch()) p.number = text->Text.toInt();
                    }
            out.push_back(p);
        }
        return out;
    }
    static QVariant Mark(int number, const QString& column)
    {
        return Sql_Value(u"select %1 from ZU_SHD_PRINT_PENDING where SPP_PLANT = 1 and SPP_NUMBER = %2"_s.arg(column)
                             .arg(number));
    }
    static int Marks() { return Sql_Value(u"select count(*) from ZU_SHD_PRINT_PENDING"_s).toInt(); }
    QStringList Errors(const QString& with) const { return Log_Messages(env.Error_Log()).filter(with); }

    TDb_Env env{GetParam()};
    TDemo_Ticket_Run run{env};
    TFake_Printer_Scope printers;
    bool refusing = false;
    int tries = 0;  // jobs the printer was asked for
};

// The mark is committed with the ticket's rows, before the print; a ticket rolled back leaves
// neither; the accepted print removes the mark.
TEST_P(ShipDockPrintMarks, TheMarkComesWithTheTicketsRowsAndGoesWhenThePrinterAcceptedIt)
{
    Add_Temp(5002);
    Set_Calc_Ship_Dock_Hook([](int, int number, bool) {
        if (number == 5002) throw EDrxError(u"price list locked"_s);
    });
    std::vector<int> committed_at_print;
    Fake().Refuse = [&](const TFake_Printer_Backend::TJob&) {
        committed_at_print = {
            Committed_Count(env.Db_File(), u"select count(*) from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s),
            Committed_Count(env.Db_File(), u"select count(*) from ZU_SHD_PRINT_PENDING where SPP_NUMBER = 5001"_s)};
    };
    do_shd(false, nullptr);

    EXPECT_EQ(committed_at_print, std::vector<int>({1, 1}));
    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}}));
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHIP_DOCK where SHD_NUMBER = 5002"_s).toInt(), 0);
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Errors(u"Print Error"_s), QStringList());
}

// A mark left behind for a ticket that was deleted does not stop a new ticket of its number.
TEST_P(ShipDockPrintMarks, AMarkLeftForAGoneTicketGivesWayToTheNewTicketOfItsNumber)
{
    Exec_Sql(u"insert into ZU_SHD_PRINT_PENDING (SPP_PLANT, SPP_NUMBER, SPP_PRINTER_KEY, SPP_CREATED, SPP_TRIES, "
             "SPP_ORIGINAL_DONE) values (1, 5001, 'OLD_KEY', 1, 3, 1)"_s);
    do_shd(false, nullptr);

    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s).toInt(), 1);
    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}}));
    EXPECT_EQ(Marks(), 0);
}

// Whatever keeps the ticket from its printer is a failed print: the mark stays with its try,
// the printer and the reason, and the error log has the line of code 98 and one that names the
// ticket, its report and its printer.
TEST_P(ShipDockPrintMarks, AFailedPrintKeepsTheMarkAndNamesTheTicketItsReportAndPrinter)
{
    env.Write_File(u"blocker"_s, "a file, not a folder");
    struct {
        const char* name;
        QString printer_key = u"HP1"_s;
        QString rep_dir = QStringLiteral(QV_SOURCE_DIR "/demo/reports");
        bool refusing = false;
        QString want_printer;
        QString want_reason;
    } cases[] = {
        {.name = "a job refused", .refusing = true, .want_printer = u"HP1"_s, .want_reason = Refused},
        {.name = "a queue that does not exist", .printer_key = u"NO_SUCH_QUEUE"_s, .want_printer = u"NO_SUCH_QUEUE"_s,
         .want_reason = u"printing on NO_SUCH_QUEUE: no such printer"_s},
        {.name = "a PDF file that cannot be written", .printer_key = env.Path(u"blocker/SHIP_DOCK.PDF"_s),
         .want_printer = env.Path(u"blocker/SHIP_DOCK.PDF"_s), .want_reason = env.Path(u"blocker"_s)},
        {.name = "the report project missing", .rep_dir = env.Path(u"no_reports"_s), .want_printer = u"HP1"_s,
         .want_reason = u"Not Found "_s + env.Path(u"no_reports/Prj_T_1201.RAV"_s)},
    };
    int number = 5100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        Add_Temp(number);
        Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, c.printer_key);
        Put_INI(u"General"_s, u"Rep_Dir"_s, c.rep_dir);
        refusing = c.refusing;
        Fake().Jobs.clear();
        const QString ticket = u"ticket 1/%1 not printed: report ZU_T_1201_0, printer "_s.arg(number) + c.want_printer +
                               u": "_s;
        do_shd(false, nullptr);

        EXPECT_TRUE(Fake().Jobs.empty());
        const QStringList part_lines = Errors(u"Print Error:"_s).filter(u":%1 Code : 98"_s.arg(number));
        ASSERT_EQ(part_lines.size(), 1) << env.Error_Log().join('\n').toStdString();
        EXPECT_TRUE(part_lines[0].contains(c.want_reason)) << part_lines[0].toStdString();
        const QStringList lines = Errors(ticket);
        ASSERT_EQ(lines.size(), 1) << env.Error_Log().join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(c.want_reason)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(u" Code : 9801"_s)) << lines[0].toStdString();
        EXPECT_EQ(Mark(number, u"SPP_TRIES"_s).toInt(), 1);
        EXPECT_EQ(Mark(number, u"SPP_PRINTER"_s).toString(), c.want_printer.left(250));
        EXPECT_TRUE(Mark(number, u"SPP_LAST_ERROR"_s).toString().contains(c.want_reason));
    }
}

// Without a printer key the ticket goes to the report printer: GENERAL/REPORT_PRINTER when set,
// and when that queue is missing, to no other one.
TEST_P(ShipDockPrintMarks, AMissingReportPrinterIsAFailedPrintNotTheCurrentPrinter)
{
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, QString());
    Put_INI(u"GENERAL"_s, u"REPORT_PRINTER"_s, u"GONE_QUEUE"_s);
    do_shd(false, nullptr);

    EXPECT_TRUE(Fake().Jobs.empty()) << Fake().Jobs.front().Printer.toStdString();
    const QStringList lines = Errors(u"ticket 1/5001 not printed: report ZU_T_1201_0, printer (report printer): "_s);
    ASSERT_EQ(lines.size(), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"GONE_QUEUE"_s)) << lines[0].toStdString();
    EXPECT_EQ(Marks(), 1);

    Put_INI(u"GENERAL"_s, u"REPORT_PRINTER"_s, u"HP2"_s);
    do_shd(false, nullptr);
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Fake().Jobs[0].Printer, u"HP2"_s);
    EXPECT_EQ(Marks(), 0);
}

// After 3 failed prints the ticket is reported once and left for a person, who prints it again
// or drops it with the statements the README gives.
TEST_P(ShipDockPrintMarks, ThreeFailedPrintsAreReportedOnceAndTheTicketWaitsForAPerson)
{
    Add_Temp(5002);
    refusing = true;
    for (int run = 1; run <= 4; ++run) do_shd(false, nullptr);

    EXPECT_EQ(tries, 6) << "3 tries of each ticket";
    const QStringList reported = Errors(u"not printed after 3 tries"_s);
    ASSERT_EQ(reported.size(), 2) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(reported[0], u"ticket 1/5001 not printed after 3 tries: HP1: "_s + Refused + u" Code : 9802"_s);
    EXPECT_EQ(Errors(u"Print Error:"_s).size(), 6);
    EXPECT_EQ(Mark(5001, u"SPP_TRIES"_s).toInt(), 3);

    refusing = false;
    Exec_Sql(u"update ZU_SHD_PRINT_PENDING set SPP_TRIES = 0 where SPP_PLANT = 1 and SPP_NUMBER = 5001"_s);
    Exec_Sql(u"delete from ZU_SHD_PRINT_PENDING where SPP_PLANT = 1 and SPP_NUMBER = 5002"_s);
    do_shd(false, nullptr);
    do_shd(false, nullptr);
    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}}));
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Errors(u"not printed after 3 tries"_s).size(), 2);
}

// A mark whose ticket was deleted meanwhile prints nothing, and says so: each try names the
// ticket, the last is reported once.
TEST_P(ShipDockPrintMarks, AMarkWhoseTicketIsGoneIsAFailedPrintReportedOnceAfterItsTries)
{
    Exec_Sql(u"insert into ZU_SHD_PRINT_PENDING (SPP_PLANT, SPP_NUMBER, SPP_PRINTER_KEY, SPP_CREATED, SPP_TRIES, "
             "SPP_ORIGINAL_DONE) values (1, 7777, '', 1, 0, 0)"_s);
    for (int run = 1; run <= 4; ++run) do_shd(false, nullptr);

    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}}));
    const QStringList tries = Errors(u"ticket 1/7777 not printed: "_s);
    ASSERT_EQ(tries.size(), 3) << env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(tries[0].contains(u"ticket 1/7777 not found with its site (ZU_SITES)"_s)) << tries[0].toStdString();
    EXPECT_EQ(Errors(u"ticket 1/7777 not printed after 3 tries: "_s).size(), 1);
    EXPECT_EQ(Errors(u":7777 Code : 98"_s).size(), 3);
    EXPECT_EQ(Mark(7777, u"SPP_TRIES"_s).toInt(), 3);
}

// Prints that are due go before the new tickets, the oldest first.
TEST_P(ShipDockPrintMarks, DuePrintsGoFirstTheOldestFirst)
{
    TManual_Clock clock(System_Now());
    refusing = true;
    Add_Temp(5003);
    do_shd(false, nullptr);  // 5001 and 5003, one moment
    clock.Advance_Secs(60);
    Add_Temp(5002);
    do_shd(false, nullptr);  // 5001 and 5003 again, then 5002 a minute later
    clock.Advance_Secs(60);
    Add_Temp(5004);
    refusing = false;
    do_shd(false, nullptr);

    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}, {.number = 5003}, {.number = 5002}, {.number = 5004}}));
    EXPECT_EQ(Marks(), 0);
}

// A print the printer accepted is never printed again, in part neither: an original accepted
// before its copies failed is not repeated with them.
TEST_P(ShipDockPrintMarks, WhatThePrinterAcceptedIsNeverPrintedAgain)
{
    Format_Copies(2);
    Fake().Refuse = [this](const TFake_Printer_Backend::TJob& job) {
        if (refusing && job.Copies == 2) throw EDrxError(Refused);
    };
    refusing = true;
    do_shd(false, nullptr);
    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}}));
    EXPECT_EQ(Mark(5001, u"SPP_ORIGINAL_DONE"_s).toInt(), 1);

    refusing = false;
    for (int run = 1; run <= 3; ++run) do_shd(false, nullptr);
    EXPECT_EQ(Printed(), std::vector<TPrinted>({{.number = 5001}, {.number = 5001, .copy = true}}));
    EXPECT_EQ(Marks(), 0);
    EXPECT_EQ(Errors(u"Print Error:"_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShipDockPrintMarks, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const ::testing::TestParamInfo<TDb_Path>& info) { return Db_Path_Name(info.param); });

}  // namespace
