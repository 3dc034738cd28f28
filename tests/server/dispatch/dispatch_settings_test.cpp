/*
 * Checks the dispatcher's start-up settings, the destination list read from code table 3208 and
 * the lookup of a truck by its number. The settings tests write an ini file and then read the
 * globals that Init_Dispatch_Settings fills, so those globals are the state to watch. The
 * destination tests share a fixture that seeds the code table and empties the code table caches on
 * both sides of a test. The truck tests need only a database environment, and the last group runs
 * once per database path.
 */
#include "server/dispatch/dispatch_settings.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/clock.h"
#include "server/trucks/status_schedule.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// ---- settings and version text ----

struct TSettings_Case {
    QByteArray concrete;  // lines of [CONCRETE]
    int popup_ahead;
    double truck_size;
    int status_on_new_ticket;
    bool print_by_company;
};

TEST(DispatchSettings, ReadsTheSettingsWithTheirDefaults)
{
    // An absent truck size and a size of 0 both end at 9. "True" switches company printing on but
    // "Yes" does not, and 2.5 is no whole number, so the status falls back to 0.
    const TSettings_Case cases[] = {
        {"", 30, 9, 0, false},
        {"AVARAGE_TRUCK_SIZE=0\n", 30, 9, 0, false},
        {"AVARAGE_TRUCK_SIZE=7.5\nORDER_POPUP_AHEAD_TIME=45\nTRUCK_STATUS_ON_NEW_TICKET=3\n"
         "PRINT_SHD_BY_COMPANY=True\n",
         45, 7.5, 3, true},
        // unreadable values fall back without a report
        {"AVARAGE_TRUCK_SIZE=big\nORDER_POPUP_AHEAD_TIME=x\nTRUCK_STATUS_ON_NEW_TICKET=2.5\n"
         "PRINT_SHD_BY_COMPANY=Yes\n",
         30, 9, 0, false},
    };
    for (const TSettings_Case& c : cases) {
        SCOPED_TRACE(c.concrete.toStdString());
        TTemp_Env env;
        TMessage_Capture messages;
        env.Write_Ini("[CONCRETE]\n" + c.concrete);
        // The globals start at values that no case expects, and the flag at the opposite of its
        // expected value. A setting that the call left untouched would therefore fail the checks.
        Order_Popup_Ahead_Time = -1;
        Avarage_Truck_Size = -1;
        Truck_Status_On_New_Ticket = -1;
        Print_Shd_By_Company = !c.print_by_company;

        Init_Dispatch_Settings();

        EXPECT_EQ(Order_Popup_Ahead_Time, c.popup_ahead);
        EXPECT_DOUBLE_EQ(Avarage_Truck_Size, c.truck_size);
        EXPECT_EQ(Truck_Status_On_New_Ticket, c.status_on_new_ticket);
        EXPECT_EQ(Print_Shd_By_Company, c.print_by_company);
        EXPECT_EQ(messages.lines, QStringList());
    }
}

TEST(DispatchSettings, ClearsTheFlagsDropsTheScheduleAndDatesTheVersionText)
{
    TTemp_Env env;
    env.Write_Ini("[CONCRETE]\n");
    // One second before midnight, the text must still show 5 March. The date is written day first
    // with leading zeros, so this becomes 05-03-2025.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 23, 59, 59));
    // All five flags start as true and the schedule as an object, so the checks below pass only if
    // the call itself clears them.
    In_Service_Mode = Run_As_Service = Global_Progress_On = Show_Batch_Progress = Edit_Read_Only_Params = true;
    Status_Schedule = std::make_unique<TOwned_String_List<TSchedule_obj>>();

    Init_Dispatch_Settings();

    EXPECT_FALSE(In_Service_Mode);
    EXPECT_FALSE(Run_As_Service);
    EXPECT_FALSE(Global_Progress_On);
    EXPECT_FALSE(Show_Batch_Progress);
    EXPECT_FALSE(Edit_Read_Only_Params);
    EXPECT_EQ(Status_Schedule, nullptr);
    EXPECT_EQ(Get_File_Version_Text(), "V 1.0.0.0");
    EXPECT_EQ(Version_Text, "V 1.0.0.0, 05-03-2025");

    clock.Set(Encode_Date(2026, 11, 12));
    // A second call has to build the text again from the clock. With 12 November it gives
    // 12-11-2026, which also tells day and month apart.
    Init_Dispatch_Settings();
    EXPECT_EQ(Version_Text, "V 1.0.0.0, 12-11-2026");
}

// ---- destinations of code table 3208 ----

void Insert_Destination(int line, const QString& description, int plant, int master, int zone)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, :L, :D, :X)");
    q.ParamByName("L").SetAsInteger(line);
    q.ParamByName("D").SetAsString(description);
    // The keys 1, 5 and 9 are the start positions that SetUp defines for PLANT, MASTER_DISPATCHER
    // and ZONE. Change them together, or the values are read from the wrong columns.
    q.ParamByName("X").SetAsStringAscii(
        Pack({{1, QString::number(plant)}, {5, QString::number(master)}, {9, QString::number(zone)}}));
    q.ExecSQL();
}

class Destinations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caches do not belong to the fixture, so rows read by an earlier test could answer
        // for this one's database. TearDown empties them again for whatever runs next.
        Reset_Code_Table_Caches();
        // Table 3208 takes its field layout from kind 70: three fields of four characters each, at
        // 1 to 4, 5 to 8 and 9 to 12 of DATA.
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3208, 'TRAN TABLE', 70);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (70, 1, 'PLANT', 1, 1, 4), (70, 2, 'MASTER_DISPATCHER', 1, 5, 4), (70, 3, 'ZONE', 1, 9, 4);
)");
        // In key order, so the table's own order is the LINEID order.
        Insert_Destination(10, "North", 1, 10, 5);  // a master dispatcher
        Insert_Destination(11, "East", 2, 10, 6);
        Insert_Destination(12, "East", 3, 10, 7);   // same description as 11
        Insert_Destination(13, "Alpha", 4, 10, 8);
        Insert_Destination(20, "South", 5, 30, 9);  // belongs to 30, which has no row
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    TDb_Env env;
    TMessage_Capture messages;
};

// The text of an entry is its row's LINEID, so comparing these strings checks both the selection
// and the order.
QStringList Texts(const TOwned_String_List<TDestination_obj>& list)
{
    QStringList texts;
    for (const auto& e : list) texts << e.Text;
    return texts;
}

// Row 10 names 10 as its master. Row 11 names 10 and row 20 names 30, so neither of them is its
// own master.
TEST_F(Destinations, MasterDispatcherIsTheOneItsOwnRowNames)
{
    EXPECT_TRUE(Is_Master_Dispatcher(10));
    EXPECT_FALSE(Is_Master_Dispatcher(11));
    EXPECT_FALSE(Is_Master_Dispatcher(20));
    EXPECT_EQ(messages.lines, QStringList());
}

// For dispatcher 10 the descriptions sort as Alpha (13), East (11 and 12), North (10). The flag
// adds the dispatcher's own row where the master field did not select it, as for 20. It adds
// nothing for 99, which has no row, and an exclusion wins over it.
TEST_F(Destinations, SelectedInDescriptionOrder)
{
    struct TCase {
        int dispatcher;
        int excluded;
        bool include_itself;
        QStringList lines;
    } cases[] = {
        // its own row names it, with or without the flag; equal descriptions in table order
        {10, 0, false, {"13", "11", "12", "10"}},
        {10, 0, true, {"13", "11", "12", "10"}},
        {10, 11, true, {"13", "12", "10"}},
        {10, 10, true, {"13", "11", "12"}},
        // no row names it as master
        {20, 0, false, {}},
        {20, 0, true, {"20"}},
        {30, 0, false, {"20"}},
        {30, 0, true, {"20"}},
        {99, 0, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dispatcher) + " excluded " + std::to_string(c.excluded)
                     + (c.include_itself ? " with itself" : ""));
        // Loading appends to the list, so each case needs a fresh one.
        TOwned_String_List<TDestination_obj> list;
        Load_Destinations(c.dispatcher, c.excluded, c.include_itself, list);
        EXPECT_EQ(Texts(list), c.lines);
    }
    EXPECT_EQ(messages.lines, QStringList());
}

TEST_F(Destinations, AppendsObjectsFilledFromTheRows)
{
    TOwned_String_List<TDestination_obj> list;
    list.Add("earlier", std::make_unique<TDestination_obj>());
    Load_Destinations(10, 0, false, list);

    ASSERT_EQ(Texts(list), (QStringList{"earlier", "13", "11", "12", "10"}));
    // Index 3 is row 12, because the entry added beforehand keeps index 0 and is not sorted in
    // among the loaded ones.
    const TDestination_obj* east = list.Object(3);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(east->Dispatcher, 12);
    EXPECT_EQ(east->Zone, 7);
    // This is the negated line number, not the plant 3 stored in the row.
    EXPECT_EQ(east->Btt_Plant, -12);
    EXPECT_EQ(east->Btt_terminal, -1);
    EXPECT_EQ(east->Dest_description, "East");
}

TEST_F(Destinations, AnEmptyMasterBelongsToDispatcherZeroButLineZeroIsNeverTaken)
{
    // The row names master 0, which is the dispatcher asked for, and is still left out because its
    // own line is 0.
    Insert_Destination(0, "Zero", 1, 0, 1);
    // Four characters of DATA cover PLANT alone. The master and zone lie beyond the end and read
    // as 0, so the row belongs to dispatcher 0.
    env.Exec_Raw("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3208, 40, 'Short', '   1')");
    TOwned_String_List<TDestination_obj> list;
    Load_Destinations(0, 0, true, list);
    ASSERT_EQ(Texts(list), QStringList{"40"});
    EXPECT_EQ(list.Object(0)->Zone, 0);
}

// ---- trucks ----

TEST(TruckIdOfNumber, FindsTheTruckByItsNumberAsGiven)
{
    TDb_Env env;
    // The doubled quote is SQL escaping; the stored number is O'Neil 7. The lookup gets it with a
    // single quote and must match it as plain text.
    env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (4, '12-345'), (7, 'O''Neil 7');");
    struct TCase {
        QString number;
        bool found;
        int id;
    } cases[] = {
        {"12-345", true, 4},
        {"O'Neil 7", true, 7},
        {"99", false, 0},
        {"x' or '1'='1", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // Starting at -1 shows that a failed lookup sets the id to 0 instead of leaving it alone.
        int id = -1;
        EXPECT_EQ(Truck_Id_Of_Number(c.number, id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

// A received ticket names its truck as SQL Server's "=" compares: case and trailing blanks make
// no other number, leading blanks do; on both paths to the embedded database.
class TruckIdOfNumberOnPath : public ::testing::TestWithParam<TDb_Path> {};

TEST_P(TruckIdOfNumberOnPath, CaseAndTrailingBlanksMakeNoOtherNumber)
{
    TDb_Env env(GetParam());
    struct TCase {
        QString stored;
        QString sought;
        bool found;
    };
    // Trailing blanks are ignored on either side, and case is ignored for umlauts as well as for
    // ASCII letters. The last two cases rule out a match on a mere prefix in either direction.
    const TCase cases[] = {
        {.stored = "103", .sought = "103", .found = true},
        {.stored = "103 ", .sought = "103", .found = true},
        {.stored = "103  ", .sought = "103 ", .found = true},
        {.stored = "103", .sought = "103  ", .found = true},
        {.stored = "ab-7", .sought = "AB-7", .found = true},
        {.stored = "Ab-7 ", .sought = "aB-7", .found = true},
        {.stored = u"Äb-7"_s, .sought = u"äB-7"_s, .found = true},
        {.stored = u"äb-7 "_s, .sought = u"ÄB-7"_s, .found = true},
        {.stored = " 103", .sought = "103", .found = false},
        {.stored = " 103", .sought = " 103", .found = true},
        {.stored = "103", .sought = " 103", .found = false},
        {.stored = "1030", .sought = "103", .found = false},
        {.stored = "103", .sought = "10", .found = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(("'" + c.stored + "' sought as '" + c.sought + "'").toStdString());
        // The table is emptied first, so truck 8 is the only row that a case can find.
        env.Exec_Raw(u"delete from ZU_TRUCKS; insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (8, "_s + Sql_Quote(c.stored) +
                     u")"_s);
        int id = -1;
        EXPECT_EQ(Truck_Id_Of_Number(c.sought, id), c.found);
        EXPECT_EQ(id, c.found ? 8 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, TruckIdOfNumberOnPath, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
