/*
 * Costs one seeded mix with Calc_Tech_Additions_Cost and compares the unit cost with worked
 * values. The fixture stores the addition types, one modification book and two time periods, and a
 * hook answers which batch book and period start a plant has at the costing date. Each test then
 * fills ZU_TECH_ADD through Set_Rows and runs the costing, which counts a row only if it fits the
 * hook's answer as well as its own quantity window and time period. The hook is global, so it is
 * set in SetUp and removed again in TearDown.
 */
#include "pricing/price/unit_prices.h"

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/ticket_services.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/tables_error.h"

#include "tests/support/batch_card_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace batch_card_fixture;

// Plant 1's book 7 runs in periods from 1 January and from 1 February 2024; the costing is at
// 2024-03-01 09:00.
const TDateTime Previous_Start = Encode_Date(2024, 1, 1);
const TDateTime Period_Start = Encode_Date(2024, 2, 1);
constexpr int Tech_Book = 21;  // modification book of addition type 1

// One ZU_TECH_ADD row; the defaults are a plant-wide addition of type 1 in plant 1's period.
struct TTech_Row {
    int plant = Card_Plant;
    // A row for a batch unit other than 0 adds nothing to this costing.
    int bu = 0;
    // Compared with the period start the hook returns, not with the costing date.
    TDateTime start = Period_Start;
    int type = 1;
    // The window is compared with the mix's 8 and includes both ends. A to of 0 switches it off,
    // whatever from holds.
    double from = 0;
    double to = 0;
    // 0 sets no limit by time period; otherwise the costing date has to fall in the period of that
    // number.
    int period = 0;
    // Multiplies the book's percentage, with 0 counting as 1. A 2 turns 10 % into 20 %, so 250
    // becomes 300; applying the book twice in a row would give 302.5.
    double qnt = 0;
};

// On the mix of "TA": addition type 1 names book 21, which adds 10 % to the cement's group
// (275 x 8 = 2200 -> 121 -> 15.125 per unit); type 2's book number is not a number, type 3 names
// a book that does not exist and type 9 has no line. Period definition 1 holds all year, period 2 only in January.
class TechAdditionsCost : public TBatch_Card_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Card_Fixture::SetUp();
        Free_Dm_additions();
        Value_Err_Msg_Mode = 0;
        Load_Tech_Mix(env, Encode_Date(2024, 1, 1));
        // Names field 1 of the addition types' lines, the one the Pack calls below fill with the
        // book number. The error message test looks for this field name.
        env.Exec_Raw(u"insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3205, 'TRAN TABLE', 3205);"
                     "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                     "values (3205, 1, 'OPERATION_BOOK_NUMBER', 1, 1, 6)"_s);
        Insert_Code_Line(Tbl_Tech_Addition_Types, 1, u"ten percent"_s, Pack({{1, QString::number(Tech_Book)}}));
        Insert_Code_Line(Tbl_Tech_Addition_Types, 2, u"broken"_s, Pack({{1, u"x"_s}}));
        Insert_Code_Line(Tbl_Tech_Addition_Types, 3, u"no such book"_s, Pack({{1, u"99"_s}}));
        Add_Modif_Book(env, Tech_Book, u"G"_s);
        // Dated at the start of the earlier period, so the cases costed in January find a version
        // of the book too.
        Add_Modif_Version(env, Tech_Book, 1, Encode_Date(2024, 1, 1),
                          {{.mask = Tech_Item, .grp = 1, .modif = 10, .type = u"T"_s}});
        // Days, times and weekdays are wide open in both definitions, so the months alone decide:
        // 1 March lies in 1 to 12 but not in 1 to 1.
        env.Exec_Raw(u"insert into ZU_TIME_FRAMES (TFD_PRD_ID, TFD_ID, TFD_STRAT_MONTH, TFD_END_MONTH, "
                     "TFD_START_DAY, TFD_END_DAY, TFD_START_TIME, TFD_END_TIME, TFD_START_PERIOD, TFD_END_PERIOD, "
                     "TFD_SUN_ACTIVE, TFD_MON_ACTIVE, TFD_TUE_ACTIVE, TFD_WED_ACTIVE, TFD_THU_ACTIVE, "
                     "TFD_FRI_ACTIVE, TFD_SAT_ACTIVE, TFD_PERIOD_CODE) values "
                     "(1, 1, 1, 12, 1, 31, 0, 1439, 0, 100000, 'T', 'T', 'T', 'T', 'T', 'T', 'T', 0), "
                     "(2, 2, 1, 1, 1, 31, 0, 1439, 0, 100000, 'T', 'T', 'T', 'T', 'T', 'T', 'T', 0)"_s);
        // The second argument goes both ways: it arrives as the costing date and leaves as the
        // start of the book's period. A date of Period_Start - 0.001, about 86 seconds early,
        // therefore comes back as Previous_Start.
        Set_Plant_Batch_Book_Hook([this](int plant, TDateTime& at) {
            asked.push_back(plant);
            // Other plants get neither a book nor a period start. Plant 2's row with start 0 still
            // adds nothing: its 12.5 is the unmodified mix.
            if (plant != Card_Plant) {
                at = 0;
                return 0;
            }
            at = at < Period_Start ? Previous_Start : Period_Start;
            return Card_Book;
        });
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the object does; a
        // later call would write to a destroyed list.
        Set_Plant_Batch_Book_Hook({});
        Free_Dm_additions();
        TBatch_Card_Fixture::TearDown();
    }

    void Set_Rows(const std::vector<TTech_Row>& rows) const
    {
        // Cases in one test share the table. An empty list leaves it empty, which is the "no
        // addition" case.
        env.Exec_Raw(u"delete from ZU_TECH_ADD"_s);
        for (const TTech_Row& r : rows)
            env.Exec_Raw(u"insert into ZU_TECH_ADD (TCA_PLANT, TCA_BU_NUMBER, TCA_START_DATE, TCA_ADDITION_TYPE, "
                         "TCA_PROD_QTY_FROM, TCA_PROD_QTY_TO, TCA_PERIOD_CODE, TCA_QNT) values "
                         "(%1, %2, %3, %4, %5, %6, %7, %8)"_s.arg(r.plant)
                             .arg(r.bu)
                             .arg(Sql_Num(r.start))
                             .arg(r.type)
                             .arg(Sql_Num(r.from), Sql_Num(r.to))
                             .arg(r.period)
                             .arg(Sql_Num(r.qnt)));
    }

    std::vector<int> asked;  // plants whose book was asked for
};

TEST_F(TechAdditionsCost, AdditionsOfThePlantsPeriodChangeTheUnitCost)
{
    struct TCase {
        const char* name;
        std::vector<TTech_Row> rows{};
        int plant = Card_Plant;
        // 0 leaves the choice to the hook. Naming the plant's own book gives the same cost, while
        // another book gets none of the plant's additions.
        int book = 0;
        QString item = Tech_Item;
        TDateTime date = Card_Day;
        double want;
    };
    // Without an addition the mix costs 250 x 8 = 2000 -> 110 -> 13.75. Dates count in days, so
    // 0.00005 is 4.32 seconds and 0.0002 is 17.28; the tolerance on the start lies between them,
    // in both directions.
    const TCase cases[] = {
        {.name = "no addition", .want = 13.75},
        {.name = "TCA_QNT 0 applies the book once", .rows = {{.qnt = 0}}, .want = 15.125},
        {.name = "TCA_QNT 1", .rows = {{.qnt = 1}}, .want = 15.125},
        {.name = "TCA_QNT 2 doubles it", .rows = {{.qnt = 2}}, .want = 16.5},  // 300 x 8 = 2400 -> 132
        {.name = "window 9-12 misses 8", .rows = {{.from = 9, .to = 12}}, .want = 13.75},
        {.name = "window 8-8 holds 8", .rows = {{.from = 8, .to = 8}}, .want = 15.125},
        {.name = "TO 0 is no window", .rows = {{.from = 9, .to = 0}}, .want = 15.125},
        {.name = "start 4.32 s after", .rows = {{.start = Period_Start + 0.00005}}, .want = 15.125},
        {.name = "start 4.32 s before", .rows = {{.start = Period_Start - 0.00005}}, .want = 15.125},
        {.name = "start 17.28 s after", .rows = {{.start = Period_Start + 0.0002}}, .want = 13.75},
        {.name = "start 17.28 s before", .rows = {{.start = Period_Start - 0.0002}}, .want = 13.75},
        {.name = "period holding the date", .rows = {{.period = 1}}, .want = 15.125},
        {.name = "period excluding the date", .rows = {{.period = 2}}, .want = 13.75},
        {.name = "a batch unit's row", .rows = {{.bu = 1}}, .want = 13.75},
        {.name = "another plant's row", .rows = {{.plant = 2}}, .want = 13.75},
        {.name = "type 0", .rows = {{.type = 0}}, .want = 13.75},
        {.name = "a book that does not exist", .rows = {{.type = 3}}, .want = 13.75},
        {.name = "the period's row just before it", .rows = {{}}, .date = Period_Start - 0.001, .want = 13.75},
        {.name = "the previous period's row in it",
         .rows = {{.start = Previous_Start}},
         .date = Period_Start - 0.001,
         .want = 15.125},
        {.name = "the previous period's row after it", .rows = {{.start = Previous_Start}}, .want = 13.75},
        {.name = "the plant's own book given", .rows = {{}}, .book = Card_Book, .want = 15.125},
        {.name = "another book with the same mix", .rows = {{}}, .book = Tech_Other_Book, .want = 13.75},
        // Plant 2 has no book: its mix under book 0 at the general price alone (50 x 2000 / 1000 / 8).
        {.name = "plant without a book", .rows = {{.plant = 2, .start = 0}}, .plant = 2, .want = 12.5},
        {.name = "item without a mix", .rows = {{}}, .item = u"NONE"_s, .want = 0},
    };
    for (const TCase& c : cases) {
        Set_Rows(c.rows);
        EXPECT_DOUBLE_EQ(Calc_Tech_Additions_Cost(c.item, c.plant, c.book, c.date), c.want) << c.name;
    }
}

TEST_F(TechAdditionsCost, PlantZeroIsTheIniPlant)
{
    // The inner braces make one row of defaults, not an empty list.
    Set_Rows({{}});
    // Unset: plant 0, whose materials carry no cost.
    EXPECT_DOUBLE_EQ(Calc_Tech_Additions_Cost(Tech_Item, 0, 0, Card_Day), 0);
    Put_INI(u"CONCRETE"_s, u"PLANT"_s, u"1"_s);
    EXPECT_DOUBLE_EQ(Calc_Tech_Additions_Cost(Tech_Item, 0, 0, Card_Day), 15.125);
    // Each call asks once, with the plant already resolved: 0 while the setting is missing, 1
    // after it is written.
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST_F(TechAdditionsCost, TypeWithoutAValidBookNumberIsReportedAndSkipped)
{
    TMessage_Capture messages;
    // The valid row goes in last, so 15.125 shows that the two bad ones did not end the costing.
    Set_Rows({{.type = 2}, {.type = 9}, {.type = 1}});
    EXPECT_DOUBLE_EQ(Calc_Tech_Additions_Cost(Tech_Item, Card_Plant, 0, Card_Day), 15.125);
    // Stops here on a wrong count, because the next lines index into the list.
    ASSERT_EQ(messages.lines.size(), 2) << messages.lines.join(u" | "_s).toStdString();
    EXPECT_TRUE(messages.lines[0].contains(u"OPERATION_BOOK_NUMBER*x"_s)) << messages.lines[0].toStdString();
    EXPECT_TRUE(messages.lines[1].contains(u"Field Not Found"_s)) << messages.lines[1].toStdString();
}

// The totals' cards are stored under stamp 0 too: a costing neither writes nor clears them.
TEST_F(TechAdditionsCost, CostingLeavesTheStoredCardsAlone)
{
    env.Exec_Raw(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME, MCT_ITEM_CODE, MCT_RM_CODE, "
                 "MCT_REAL_QNT) values (1, 0, '30MPA', 10, 300)"_s);
    Set_Rows({{}});
    EXPECT_DOUBLE_EQ(Calc_Tech_Additions_Cost(Tech_Item, Card_Plant, 0, Card_Day), 15.125);
    // The count alone would miss a row that was replaced, so the item code is checked as well.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 1);
    EXPECT_EQ(Sql_Value(u"select MCT_ITEM_CODE from ZU_TEMP_MIX_COMP where MCT_DATETIME = 0"_s).toString(),
              u"30MPA"_s);
}

}  // namespace
