/*
 * Runs the truck routines against a test database and checks their results, the rows they store
 * and the messages they give. The base fixture opens the database, stops the clock at noon and
 * captures messages, then loads code table layouts and two tax codes; derived fixtures add orders,
 * bookings or customers. A separate fixture repeats the look-ups by truck number on both database
 * paths. Cases are mostly tables walked in one loop over the same database, so rows of earlier
 * cases remain unless a test deletes them. Expected dates depend on the stopped clock, and one
 * expected frequency on the INI text.
 */
#include "server/trucks/truck_routines.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The half day lets a test tell a date-time from a whole day: a wanted date of 46000 shows that
// the time of day was dropped.
constexpr TDateTime Now_ = 46000.5;  // noon
constexpr double Minute = 1.0 / (24 * 60);

// Units of measure (301, kind 71), truck types (3601, kind 72) and tax codes (2, kind 20).
const char* const Metadata = R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values
  (301, 'TRAN TABLE', 71), (3601, 'TRAN TABLE', 72), (2, 'TRAN TABLE', 20);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (71, 1, 'DENSITY_FACTOR', 2, 1, 8), (72, 1, 'MAX_LOAD_SIZE', 2, 1, 8),
  (20, 1, 'ITEMS_TAX_TABLE', 1, 1, 4), (20, 2, 'RATE', 1, 5, 7), (20, 3, 'RATE1', 1, 12, 7),
  (20, 4, 'RATE2', 1, 19, 7), (20, 5, 'RATE3', 1, 26, 7), (20, 6, 'TAX_DESC', 4, 33, 10),
  (20, 7, 'TAX_DESC1', 4, 43, 10), (20, 8, 'TAX_DESC2', 4, 53, 10), (20, 9, 'TAX_DESC3', 4, 63, 10),
  (20, 10, 'TAX1_OVER_TAX', 8, 73, 1), (20, 11, 'TAX2_OVER_TAX', 8, 74, 1), (20, 12, 'TAX2_OVER_TAX1', 9, 75, 1),
  (20, 13, 'TAX3_OVER_TAX', 13, 76, 1), (20, 14, 'TAX3_OVER_TAX1', 13, 77, 1),
  (20, 15, 'TAX3_OVER_TAX2', 13, 78, 1);
)";

// A tax code with one rate (170000 = 17 %).
QString Tax_Line(int rate)
{
    // Each pair is a start position and the text put there; the positions must equal ZUDATA_FROM
    // of kind 20 in Metadata. The six letters at 73 fill the six one-character flags at 73 to 78.
    return Pack({{1, "0"}, {5, QString::number(rate)}, {12, "0"}, {19, "0"}, {26, "0"}, {33, "VAT"}, {73, "FFFFFF"}});
}

class TruckRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        Value_Err_Msg_Mode = 0;
        // The caches can outlive a fixture, so they are emptied here and again in TearDown;
        // otherwise lines read from one test's database could be used with the next one.
        Reset_Code_Table_Caches();
        env.Exec_Raw(Metadata);
        // Code 0 carries rate 0 and code 1 carries 17 %, so a ticket is made untaxed or taxed by
        // its code alone.
        Insert_Code_Line(2, 0, "none", Tax_Line(0));
        Insert_Code_Line(2, 1, "VAT", Tax_Line(170000));
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    // Reads the first column of the first row, so it suits queries that give one row, such as a
    // count or a look-up by key.
    static double Real(const QString& sql)
    {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }

    // Members are built in this order before SetUp runs, so the database is there when SetUp
    // inserts into it. The TARE_FREQ of 30 is the fallback that truck T8 gets in the tare test.
    TDb_Env env{TDb_Path::Native, "[COCNRETE]\nTARE_FREQ=30\n"};
    TManual_Clock clock{Now_};
    TMessage_Capture messages;
};

TEST_F(TruckRoutines, RemarkIsCutIntoRowsOf80Characters)
{
    struct TCase {
        int length;
        std::vector<int> rows;  // lengths of the stored pieces
    };
    const std::vector<TCase> cases = {
        {.length = 0, .rows = {}},
        {.length = 80, .rows = {80}},
        {.length = 81, .rows = {80, 1}},
        {.length = 170, .rows = {80, 80, 10}},
    };
    int ticket = 0;
    for (const TCase& c : cases) {
        // Each case writes under its own ticket number, so the query below sees only the pieces of
        // that case.
        ++ticket;
        // The blanks on both sides must not count: with them 80 characters would become 84 and
        // need a second row.
        Add_Ticket_Remarks(3, ticket, "  " + QString(c.length, 'x') + "  ", Now_);
        TDRXQVQuery q;
        q.SQL.SetText(QString("select SDR_DATETIME, SDR_REMARK from ZU_SHD_REMARKS where SDR_PLANT = 3 and "
                              "SDR_NUMBER = %1 order by SDR_DATETIME").arg(ticket));
        q.Open();
        std::vector<int> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            rows.push_back(q.FieldByName("SDR_REMARK").AsString().size());
            // The pieces share plant and number, so their times keep them apart and in order: each
            // is 0.00001 day, or 0.864 s, after the one before. The size is read after the push,
            // so the third piece of the 170 characters is expected at 0.864 * 2 = 1.728 s.
            const double secs = (q.FieldByName("SDR_DATETIME").AsDateTime() - Now_) * 86400;
            EXPECT_NEAR(secs, 0.864 * (rows.size() - 1), 1e-4) << c.length;
        }
        EXPECT_EQ(rows, c.rows) << c.length;
    }
}

TEST_F(TruckRoutines, FailedRemarkRowIsReportedAndTheNextStillTried)
{
    // The first piece's key is taken already.
    env.Exec_Raw(QString("insert into ZU_SHD_REMARKS values (3, 9, %1, 'old')").arg(Now_, 0, 'g', 17));
    // 81 characters make two pieces. The first, at Now_, collides with the old row, and the
    // second, 0.864 s later, is stored, so the count is 2. The old row's time was printed with 17
    // significant digits, enough to give back the same double and therefore the same key.
    Add_Ticket_Remarks(3, 9, QString(81, 'y'), Now_);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_REMARKS where SDR_NUMBER = 9"), 2);
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines[0].startsWith("ZU_SHD_REMARKS: Shd_Number= 9, Exception= ")) << messages.lines[0].toStdString();
}

TEST_F(TruckRoutines, TareComesFromTheNewestValidWeighing)
{
    // A weighing row holds the truck key, the time weighed, the time it runs out, the tare and a
    // valid flag. The newest one of T1, 9999, is flagged F, so the one before it gives 11500, and
    // its end 46020.5 is returned as the whole day 46020. A trailer of two characters is looked up
    // under truck, colon and trailer, as in T1:AB.
    env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TARA_FREQ, TRU_MAX_WEIGHT, TRU_MAX_WEIGHT_TRLR) values"
                 " (1, 'T1', 0, 30000, 44000), (2, 'T2', 20, 31000, 45000);"
                 "insert into ZU_TARA_WGHT values ('T1', 45990.25, 46010.75, 11000, 'T'),"
                 " ('T1', 45995.25, 46020.5, 11500, 'T'), ('T1', 45999.25, 46030.5, 9999, 'F'),"
                 " ('T1:AB', 45998, 46040.25, 15000, 'T'), ('T9', 45990, 46015.5, 8000, 'T'),"
                 " ('T2', 45900, 45999, 12000, 'T');");
    struct TCase {
        const char* truck;
        const char* trailer;
        int tare, max_weight, freq;
        // The day on which the tare runs out, or today when no weighing counts.
        TDateTime next;
    };
    // For T9 the span of the weighing serves as the frequency: 46015.5 less 45990 is 25.5 days,
    // given as 25. The weighing of T2 ended at 45999, before Now_, so its tare is 0 and the next
    // date is today, 46000.
    const std::vector<TCase> cases = {
        // frequency 0 in the truck row becomes 180, not the INI's 30
        {.truck = "T1", .trailer = "", .tare = 11500, .max_weight = 30000, .freq = 180, .next = 46020},
        // a one-character trailer is not in the key but selects the trailer weight
        {.truck = "T1", .trailer = "A", .tare = 11500, .max_weight = 44000, .freq = 180, .next = 46020},
        {.truck = "T1", .trailer = "AB", .tare = 15000, .max_weight = 44000, .freq = 180, .next = 46040},
        // no truck row: the days between the weighings
        {.truck = " T9 ", .trailer = "", .tare = 8000, .max_weight = 0, .freq = 25, .next = 46015},
        // an expired weighing counts nothing
        {.truck = "T2", .trailer = "", .tare = 0, .max_weight = 31000, .freq = 20, .next = 46000},
        // neither truck nor weighing: the INI's frequency
        {.truck = "T8", .trailer = "", .tare = 0, .max_weight = 0, .freq = 30, .next = 46000},
    };
    for (const TCase& c : cases) {
        // No case wants -1, so an output that the routine leaves unset fails its check.
        TDateTime next = -1;
        int max_weight = -1;
        int freq = -1;
        EXPECT_EQ(Get_Truck_Tare(c.truck, c.trailer, next, max_weight, freq), c.tare) << c.truck << c.trailer;
        EXPECT_EQ(max_weight, c.max_weight) << c.truck << c.trailer;
        EXPECT_EQ(freq, c.freq) << c.truck << c.trailer;
        EXPECT_EQ(next, c.next) << c.truck << c.trailer;
    }
}

// Item TON has unit 2, whose line in table 301 gives a density of 2.5. M3 has unit 1, which has no
// line there, so weights cannot be turned into a quantity for it. COR_MAX_LOAD_SIZE is in
// hundredths: 600 is 6.00 and 2000 is 20.00.
class MaxLoad : public TruckRoutines {
protected:
    void SetUp() override
    {
        // The base SetUp goes first: it clears the caches and loads the table layouts to which the
        // two code lines below belong.
        TruckRoutines::SetUp();
        Insert_Code_Line(301, 2, "ton", Pack({{1, "2.5"}}));
        Insert_Code_Line(3601, 4, "mixer", Pack({{1, "9"}}));
        env.Exec_Raw("insert into ZU_ITEMS (ITEM_CODE, ITM_UNIT_CODE) values ('M3', 1), ('TON', 2);"
                     "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_ITEM, COR_MAX_LOAD_SIZE) values"
                     " (1, 1, 'M3', 600), (1, 2, 'M3', 100), (1, 3, 'M3', 0), (1, 4, 'TON', 0), (1, 5, 'TON', 2000);"
                     "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_NET_QNT, TRU_MAX_WEIGHT, TRU_TARA_WEIGHT)"
                     " values (1, 'A', 4, 8, 30, 0), (2, 'B', 4, 0, 30, 0), (3, 'C', 4, 8, 30, 10);");
    }
};

// With both a tare and a density the load is worked out from weights, otherwise from quantities.
// For order 5 the order's own 2000 / 100 = 20 is used in place of the truck's maximum 30, which
// halves the result from 8 to 4.
TEST_F(MaxLoad, QuantityByLimitsAndWeights)
{
    struct TCase {
        int order, truck;
        double want;
    };
    const std::vector<TCase> cases = {
        {.order = 1, .truck = 1, .want = 6},    // order limit 6.00 below the net quantity 8
        {.order = 2, .truck = 1, .want = 8},    // a limit of 1 or less does not count
        {.order = 3, .truck = 2, .want = 9},    // no net quantity: the truck type's limit
        {.order = 1, .truck = 3, .want = 6},    // tare but no density: the quantities
        {.order = 4, .truck = 3, .want = 8},    // (30 - 10) / 2.5 from the maximum weight
        {.order = 5, .truck = 3, .want = 4},    // (20 - 10) / 2.5 from the order's weight
        {.order = 1, .truck = 99, .want = 0},
    };
    // Truck 99 has no row and gives 0, even though order 1 has a limit of its own.
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(Max_Load_Size(1, c.order, c.truck), c.want) << c.order << "/" << c.truck;
}

// A truck must have each feature the order asks for, and extra ones do no harm. Order 1 asks for 5
// and 7: truck 1 has only 7 and loads 0, while truck 3 has 5, 7 and 8 and loads its usual 6.
TEST_F(MaxLoad, TruckWithoutARequiredFeatureLoadsNothing)
{
    env.Exec_Raw("insert into ZU_ORDER_TRUCK_FEATURES values (1, 1, 5), (1, 1, 7);"
                 "insert into ZU_TRUCK_FEATURES values (1, 7), (3, 5), (3, 7), (3, 8);");
    EXPECT_EQ(Max_Load_Size(1, 1, 1), 0);
    EXPECT_EQ(Max_Load_Size(1, 1, 3), 6);
    EXPECT_EQ(Max_Load_Size(1, 2, 1), 8);  // the order requires nothing

    // Without the feature tables the requirement is passed over rather than failing the call, so
    // truck 1 is back at the 6 that comes from the order's limit.
    env.Exec_Raw("drop table ZU_TRUCK_FEATURES; drop table ZU_ORDER_TRUCK_FEATURES;");
    EXPECT_EQ(Max_Load_Size(1, 1, 1), 6);
}

// The result is a sort key. The fraction .5625 of the supply day, times 100000, is s = 56250; its
// leading 56 weighs most, then the priority, then the remaining 250.
TEST_F(TruckRoutines, HigherPriorityGivesTheSmallerNumber)
{
    const TDateTime supply = 46000 + 13.5 / 24;
    // With equal times only the priority part differs. In the check after it, 20 minutes are about
    // 0.0139 day, more than one step of 0.01, so the later order reaches 57 against 56 and comes
    // second even with priority 9.
    EXPECT_LT(Calc_Order_Priority(2, supply), Calc_Order_Priority(1, supply));
    // The time (in steps of 0.01 day) sorts before the priority.
    EXPECT_LT(Calc_Order_Priority(1, supply), Calc_Order_Priority(9, supply + 20 * Minute));
    // s = 56250: 56 * 100000 + 8 * 1000 + 250
    EXPECT_EQ(Calc_Order_Priority(2, supply), 5608250);
}

// A temporary ticket for the truck, stored as given: requested at req, its trip as long as
// leave -> back.
void Book(const TDb_Env& env, int date, const QString& truck, TDateTime req, double trip_minutes, int physical = 0,
          int dispatcher = 1)
{
    // Only the distance between leaving and return carries meaning. Both lie a day after Now_, so
    // a routine that compared them directly with the windows tested here would find no overlap.
    // The placeholders are filled from the lowest number up, so the arg calls must follow the
    // column order.
    env.Exec_Raw(QString("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_TRUCK_NO, SDT_REQ_DATE, "
                         "SDT_SCHDLD_LEAVE_PLANT, SDT_SCHDLD_RETURN, SDT_PHYSICAL_NUM) values "
                         "(%1, %2, %3, %4, %5, %6, %7)")
                     .arg(dispatcher).arg(date).arg(Sql_Quote(truck)).arg(req, 0, 'g', 17).arg(Now_ + 1, 0, 'g', 17)
                     .arg(Now_ + 1 + trip_minutes * Minute, 0, 'g', 17).arg(physical));
}

class TruckFree : public TruckRoutines {
protected:
    // Passes on the fixture's database. The leading :: in the body is needed, because inside the
    // class the plain name finds this member and hides the function above.
    void Book(int date, const char* truck, TDateTime req, double trip_minutes, int physical = 0, int dispatcher = 1)
    {
        ::Book(env, date, truck, req, trip_minutes, physical, dispatcher);
    }
};

// A booking runs from its request time for the length of its trip: -20 + 30 puts the end of T1 10
// minutes inside the window, and -40 + 30 puts that of T2 10 minutes short of it.
TEST_F(TruckFree, BookedTripOverlappingTheWindowMakesTheTruckBusy)
{
    const TDateTime start = Now_ + 60 * Minute;
    const TDateTime end = start + 30 * Minute;
    Book(1, "T1", start - 20 * Minute, 30);   // back 10 minutes into the window
    Book(2, "T2", start - 40 * Minute, 30);   // back before the window
    Book(3, "T3", end + 5 * Minute, 30);      // requested just after the end, within 10 minutes
    Book(4, "T4", end + 15 * Minute, 30);     // requested too late to matter
    Book(5, "T5", start - 20 * Minute, 30, -1);  // not a physical load
    Book(6, "T6", start - 20 * Minute, 30, 0, 0);  // no dispatcher
    struct TCase {
        const char* truck;
        bool free;
    };
    const std::vector<TCase> cases = {
        {.truck = "T1", .free = false}, {.truck = " T1 ", .free = false}, {.truck = "T2", .free = true},
        {.truck = "T3", .free = false}, {.truck = "T4", .free = true},    {.truck = "T5", .free = true},
        {.truck = "T6", .free = true},  {.truck = "0", .free = true},     {.truck = "", .free = true},
    };
    // The window's end is passed before its start. The two numbers name the ticket being
    // scheduled, and 0, 0 is none of these bookings. An empty number or "0" means no truck, which
    // is free.
    for (const TCase& c : cases) EXPECT_EQ(Truck_Is_Free(c.truck, 0, 0, end, start), c.free) << c.truck;
    // The ticket being scheduled itself does not count.
    EXPECT_TRUE(Truck_Is_Free("T1", 1, 1, end, start));
}

// A window starting about now follows another rule: a booking counts if requested before now plus
// 5 minutes plus the window's length, whenever its trip ends. The limit of 35 minutes lies between
// T1 at 34 and T2 at 36. The margin used for later windows would reach 32 + 10 = 42 minutes and
// make T2 busy.
TEST_F(TruckFree, WindowStartingNowLooksOnlyAtTheRequestTime)
{
    const TDateTime start = Now_ + 2 * Minute;
    const TDateTime end = start + 30 * Minute;  // limit: now + 5 + 30 minutes
    Book(1, "T1", Now_ + 34 * Minute, 1);
    Book(2, "T2", Now_ + 36 * Minute, 1);
    Book(3, "T3", Now_ - 200 * Minute, 1);  // long back, still counted
    EXPECT_FALSE(Truck_Is_Free("T1", 0, 0, end, start));
    EXPECT_TRUE(Truck_Is_Free("T2", 0, 0, end, start));
    EXPECT_FALSE(Truck_Is_Free("T3", 0, 0, end, start));
}

// Truck numbers stored with other case or trailing blanks than the ticket gives them: the
// look-ups by number find them as SQL Server's "=" does, on both paths; leading blanks count.
class TruckNumbersOnPath : public ::testing::TestWithParam<TDb_Path> {
protected:
    // Built anew for each path from the test parameter. The fixture does not derive from
    // TruckRoutines, so the tax codes, table layouts and message capture are absent here.
    TDb_Env env{GetParam(), "[COCNRETE]\nTARE_FREQ=30\n"};
    TManual_Clock clock{Now_};
};

TEST_P(TruckNumbersOnPath, TareAndTruckRowAreFoundWhateverTheCaseAndTrailingBlanks)
{
    // The u prefix and _s make the whole joined literal UTF-16, which carries the umlauts whatever
    // the narrow encoding is. Matching 'äb' with 'ÄB' needs case folding beyond ASCII, which
    // SQLite's built-in NOCASE does not do.
    env.Exec_Raw(u"insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TARA_FREQ, TRU_MAX_WEIGHT, TRU_MAX_WEIGHT_TRLR) values"
                 " (1, 'T1 ', 15, 30000, 44000), (2, 'äb', 25, 31000, 45000), (3, ' T3', 40, 32000, 46000);"
                 "insert into ZU_TARA_WGHT values ('T1', 45990.25, 46010.75, 11000, 'T'),"
                 " ('t1 ', 45995.25, 46020.5, 11500, 'T'), (' T1', 45999, 46050, 99, 'T'),"
                 " ('t1:ab ', 45998, 46040.25, 15000, 'T'), ('ÄB', 45990, 46015.5, 8000, 'T'),"
                 " ('t3', 45990, 46012, 7000, 'T')"_s);
    struct TCase {
        QString truck;
        QString trailer;
        int tare, max_weight, freq;
        TDateTime next;
    };
    // ' T1' was weighed last, at 45999, and would give a tare of 99 if leading blanks were
    // ignored. For " T3" the weighing of 't3' is found but the truck row is not, so the maximum
    // weight is 0 and the frequency is 46012 - 45990 = 22 instead of 40.
    const TCase cases[] = {
        // the newest of 'T1' and 't1 ', never ' T1'
        {.truck = "T1", .trailer = "", .tare = 11500, .max_weight = 30000, .freq = 15, .next = 46020},
        {.truck = "t1", .trailer = "AB", .tare = 15000, .max_weight = 44000, .freq = 15, .next = 46040},
        {.truck = "T1  ", .trailer = "AB ", .tare = 15000, .max_weight = 44000, .freq = 15, .next = 46040},
        // a one-character trailer stays out of the key with a blank after it
        {.truck = "T1", .trailer = "A ", .tare = 11500, .max_weight = 44000, .freq = 15, .next = 46020},
        {.truck = u"ÄB"_s, .trailer = "", .tare = 8000, .max_weight = 31000, .freq = 25, .next = 46015},
        // the given number is trimmed, so ' T3' is not its truck: the days between the weighings
        {.truck = " T3", .trailer = "", .tare = 7000, .max_weight = 0, .freq = 22, .next = 46012},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(("'" + c.truck + "' '" + c.trailer + "'").toStdString());
        TDateTime next = -1;
        int max_weight = -1;
        int freq = -1;
        EXPECT_EQ(Get_Truck_Tare(c.truck, c.trailer, next, max_weight, freq), c.tare);
        EXPECT_EQ(max_weight, c.max_weight);
        EXPECT_EQ(freq, c.freq);
        EXPECT_EQ(next, c.next);
    }
}

// Each booking is tried against both window rules. In the window starting in 2 minutes its request
// at 10 lies below the limit of 35; in the later one its trip ends at 70, after the start at 60.
// T12 shows that the number is compared whole and not by its beginning.
TEST_P(TruckNumbersOnPath, BookingUnderAnotherSpellingMakesTheTruckBusy)
{
    struct TCase {
        QString booked;
        QString truck;
        bool free;
    };
    const TCase cases[] = {
        {.booked = "t1 ", .truck = "T1", .free = false},
        {.booked = "T1", .truck = "t1  ", .free = false},
        {.booked = u"äb"_s, .truck = u"ÄB"_s, .free = false},
        {.booked = " T1", .truck = "T1", .free = true},
        {.booked = "T12", .truck = "T1", .free = true},
    };
    const TDateTime later = Now_ + 60 * Minute;
    for (const TCase& c : cases) {
        // The bookings share one dispatcher and date, and only the one of the current case may be
        // there when the truck is asked for.
        env.Exec_Raw(u"delete from ZU_SHD_TEMP"_s);
        Book(env, 1, c.booked, Now_ + 10 * Minute, 60);  // back 10 minutes into the later window
        // a window starting now and one starting later
        for (const TDateTime start : {Now_ + 2 * Minute, later}) {
            SCOPED_TRACE(("'" + c.booked + "' asked as '" + c.truck + "'").toStdString() +
                         (start == later ? " later" : " now"));
            EXPECT_EQ(Truck_Is_Free(c.truck, 0, 0, start + 30 * Minute, start), c.free);
        }
    }
}

// The returned text becomes part of the test's name, so it must differ for each path and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Paths, TruckNumbersOnPath, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

class OpenTickets : public TruckRoutines {
protected:
    void SetUp() override
    {
        TruckRoutines::SetUp();
        // Company 10 with plant 11; company 20.
        env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values"
                     " (10, 'T', 10), (11, 'F', 10), (20, 'T', 20);"
                     "insert into ZU_ITEMS (ITEM_CODE, ITM_TAX_CODE) values ('B30', 0);");
    }
    // CST_XMT_STATUS starts at 5 as a marker: a recalculation that writes a new debit sets it to
    // 0, so a 5 still there shows that the row was left alone. A relation other than 0 ties the
    // customer to a plant and through it to one company.
    void Customer(int code, double stored, const char* internal = "F", int relation = 0)
    {
        env.Exec_Raw(QString("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMER, CUSTOMERS_STATUS, "
                             "FACTORY_BRANCH_RELATION, INTERNAL_EXTERNAL, DEBIT_SHIPING_DOCUMENTS, CST_XMT_STATUS) "
                             "values (%1, 'T', 0, %2, '%3', %4, 5)")
                         .arg(code).arg(relation).arg(internal).arg(stored, 0, 'g', 17));
    }
    // An uninvoiced ticket of a customer and company: item price in hundredths, tax code in
    // the extra factor's thousands.
    void Ticket(int number, int customer, int company, int price, int extra_factor = 1000)
    {
        // An uninvoiced ticket carries its company and customer as negative numbers in the invoice
        // branch and invoice number. The default factor 1000 selects tax code 1 with 17 %, and 0
        // selects code 0.
        env.Exec_Raw(QString("insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_CUST_CODE, SHD_SITE, SHD_ITEM, "
                             "SHD_ITEM_PRICE, SHD_EXTRA_PRICE, SHD_TRANS_PRICE, SHD_WAIT_PRICE, SHD_ADDITIONALS_PRICE, "
                             "SHD_EXTRA_FACTOR, SHD_INVOICE_BRANCH, SHD_INVOICE_NO) "
                             "values (11, %1, %2, 0, 'B30', %3, 0, 0, 0, 0, %4, %5, %6)")
                         .arg(number).arg(customer).arg(price).arg(extra_factor).arg(-company).arg(-customer));
    }
    static double Stored(int customer)
    {
        return Real(QString("select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1")
                        .arg(customer));
    }
    static int Xmt(int customer)
    {
        return static_cast<int>(
            Real(QString("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1").arg(customer)));
    }
};

// Ticket prices are in hundredths, stored debits in whole units: (10000 + 5000) * 1.17 / 100 =
// 175.50. The ticket of customer 2 has tax code 1 too, yet stays at 123.45. For customer 3 the new
// 100.00 is only 0.5 away from the stored value, so nothing is written. Plant 11 belongs to
// company 10, which leaves ticket 7 of company 20 out for customer 4.
TEST_F(OpenTickets, CustomersGetTheTaxedValueOfTheirUninvoicedTickets)
{
    Customer(1, 0);            // 100.00 + 50.00 (company 20) with 17 %: 175.50
    Ticket(1, 1, 10, 10000);
    Ticket(2, 1, 20, 5000);
    Customer(2, 0, "T");       // internal: no tax
    Ticket(3, 2, 10, 12345);
    Customer(3, 100.5);        // 100.00 without tax code: within 1 of the stored value
    Ticket(4, 3, 10, 10000, 0);
    Customer(4, 0, "F", 11);   // tied to plant 11: company 10 only, negative factors left out
    Ticket(5, 4, 10, 10000, 0);
    Ticket(6, 4, 10, 7000, -1000);
    Ticket(7, 4, 20, 9000, 0);

    EXPECT_TRUE(Recalc_Open_Tickets_Debit(0));
    EXPECT_DOUBLE_EQ(Stored(1), 175.5);
    EXPECT_DOUBLE_EQ(Stored(2), 123.45);
    EXPECT_DOUBLE_EQ(Stored(3), 100.5);
    EXPECT_DOUBLE_EQ(Stored(4), 100);
    EXPECT_EQ(Xmt(1), 0);
    EXPECT_EQ(Xmt(3), 5);
}

// A customer number limits the work to that customer, and 0 takes them all. The result is false
// when there is nobody to work on: 7 has no row, and the status 9 set below excludes both
// customers.
TEST_F(OpenTickets, OneCustomerOrNone)
{
    Customer(1, 0);
    Customer(2, 0);
    Ticket(1, 1, 10, 10000, 0);
    Ticket(2, 2, 10, 10000, 0);
    EXPECT_TRUE(Recalc_Open_Tickets_Debit(2));
    EXPECT_DOUBLE_EQ(Stored(1), 0);
    EXPECT_DOUBLE_EQ(Stored(2), 100);
    EXPECT_FALSE(Recalc_Open_Tickets_Debit(7));
    env.Exec_Raw("update ZU_SUP_CUS set CUSTOMERS_STATUS = 9");
    EXPECT_FALSE(Recalc_Open_Tickets_Debit(0));
}

// Amounts are in hundredths and include SHD_TRANS_PRICE: 10001 + 99 = 10100, times 1.17 is 11817.
// As the result is truncated, a floating-point product just below that whole number must not cost
// a hundredth. Ticket 2 does not exist and gives 0.
TEST_F(OpenTickets, TicketAmountWithAndWithoutTax)
{
    Ticket(1, 1, 10, 10001);
    env.Exec_Raw("update ZU_SHIP_DOCK set SHD_TRANS_PRICE = 99");
    EXPECT_EQ(Get_Ticket_Amount(11, 1, false), 10100);
    EXPECT_EQ(Get_Ticket_Amount(11, 1, true), 11817);  // 11817.0 exactly
    env.Exec_Raw("update ZU_SHIP_DOCK set SHD_TRANS_PRICE = 100");
    EXPECT_EQ(Get_Ticket_Amount(11, 1, true), 11818);  // 11818.17 truncated
    EXPECT_EQ(Get_Ticket_Amount(11, 2, true), 0);
}

}  // namespace
