/*
 * Tests how a batch card takes returned concrete off a new load and how that return is stored. The
 * tests seed the database with an earlier ticket, its rows and modification books, build a card
 * that reuses 2 of the ticket's 10 units, run Calc_Returned_Qnt and compare quantities per raw
 * material. Others call the steps for returned concrete directly: choosing a book version,
 * applying one operation, recomputing totals. The last group saves the returned materials as
 * ticket rows with negative silo codes. The database rows and the fixed clock are shared state, so
 * they must be in place before a card computes.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <gmock/gmock.h>

#include <map>
#include <tuple>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

// A TDateTime counts days, so a second is 1/86400 of one.
constexpr TDateTime Second = 1.0 / 86400;
constexpr TDateTime Minute = 60 * Second;

// The returned shares of one item.
struct TReturned {
    double base = 0;
    double qnt = 0;
    double real = 0;
};

class BatchCardReturned : public TBatch_Cost_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Cost_Fixture::SetUp();
        Load_Customer_100_Mix(env);
        // A ticket's age is measured against this clock. Pinning it to Card_Day lets a test set an
        // exact age by dating the ticket Card_Day minus that age.
        Set_Clock([] { return Card_Day; });
    }

    // Customer 100's card at 8 units, computed without saving, that reuses 2 units of ticket
    // 1/4001.
    static std::unique_ptr<TBatch_card> Returning_Card()
    {
        auto card = New_Card();
        card->Cust_code = Special_Cust;
        card->SilentMode = true;
        // The mix is computed before the return fields below are set, so the card starts with the
        // totals of a full load. A test can take those as its reference before it calls
        // Calc_Returned_Qnt.
        EXPECT_EQ(card->Calc_qnt(), 0);
        card->Returned_From_shd_Plant = Returned_Plant;
        card->Returned_From_shd_No = Returned_Ticket;
        card->Returned_Shd_Qnt = 2;
        return card;
    }

    // Keyed by raw material, so if a card held two items of one material only the later one would
    // show. Items without returned concrete are included with zeros.
    static std::map<int, TReturned> Returned_Of(const TBatch_card& card)
    {
        std::map<int, TReturned> r;
        for (const auto& e : *card.Card_List)
            r[e.Object->Raw_mat_code] = {e.Object->returned_qnt_base, e.Object->returned_qnt, e.Object->returned_qnt_real};
        return r;
    }

    // Maps of double compare exactly, unlike TReturned with its tolerance, so expected totals must
    // match to the last bit.
    static std::map<int, double> Totals_Of(const TBatch_card& card)
    {
        std::map<int, double> t;
        for (const auto& e : *card.Card_List) t[e.Object->Raw_mat_code] = e.Object->Total_qnt;
        return t;
    }

    // Rows of a ticket below silo code 0: raw material, silo code, then base, required, real,
    // humidity, supplier and supplier plant.
    static std::vector<std::tuple<int, int, std::vector<double>>> Returned_Rows(int number)
    {
        // The filter leaves out silo code 0, which belongs to the batched rows. Descending silo
        // order puts -1 before -2, and the expected rows are listed that way.
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_SHD_PQNT where SDQ_PLANT = 1 and SDQ_NUMBER = %1 and SDQ_SILO_CODE < 0 "
                      "order by SDQ_RAW_MAT, SDQ_SILO_CODE desc"_s.arg(number));
        q.Open();
        std::vector<std::tuple<int, int, std::vector<double>>> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            // The column order here fixes the positions in the expected vectors: a swap would
            // silently compare the wrong quantities.
            std::vector<double> values;
            for (const char* c : {"SDQ_BASE_QNT", "SDQ_REQ_QNT", "SDQ_REAL_QNT", "SDQ_HUM_PER", "SDQ_SUPP",
                                  "SDQ_SUPP_PLANT"})
                values.push_back(Field_Float(q, QString::fromLatin1(c)));
            rows.emplace_back(Field_Int(q, u"SDQ_RAW_MAT"_s), Field_Int(q, u"SDQ_SILO_CODE"_s), values);
        }
        return rows;
    }
};

// Used when EXPECT_EQ compares whole maps of returned shares. The tolerance absorbs rounding in
// amounts reached by division and percentages.
bool operator==(const TReturned& a, const TReturned& b)
{
    return std::abs(a.base - b.base) < 1e-9 && std::abs(a.qnt - b.qnt) < 1e-9 && std::abs(a.real - b.real) < 1e-9;
}

// GoogleTest finds this by argument-dependent lookup and prints readable quantities instead of raw
// bytes when a comparison fails.
void PrintTo(const TReturned& r, std::ostream* os)
{
    *os << "{base " << r.base << ", qnt " << r.qnt << ", real " << r.real << "}";
}

TEST_F(BatchCardReturned, ReturnedConcreteTakesItsMaterialsOffTheLoadAdjustedByTheBookOfItsAge)
{
    // Only water depends on the age. At 25 minutes the book adds 5 %, so 180 becomes 189 and the
    // returned amount is 720 - 2 * 189 = 342; at 5 minutes no book applies and it is 720 - 2 * 180
    // = 360.
    struct TCase {
        double age_minutes = 0;
        double water_base = 0;
        double water_qnt = 0;
        double water_total = 0;
    };
    Load_Returned_Ticket(env, Card_Day);
    for (const TCase& c : {TCase{.age_minutes = 25, .water_base = 189, .water_qnt = 342, .water_total = 954},
                           TCase{.age_minutes = 5, .water_base = 180, .water_qnt = 360, .water_total = 936}}) {
        // Only the ticket's date changes between rounds. Each round then builds a new card, so
        // nothing computed for the previous age carries over.
        env.Exec_Raw(u"update ZU_SHIP_DOCK set SHD_DATE = %1"_s.arg(Sql_Num(Card_Day - c.age_minutes * Minute)));
        auto card = Returning_Card();
        card->Calc_Returned_Qnt();

        EXPECT_DOUBLE_EQ(card->Returned_shd_total_qnt, 10);
        // Two units of cement at base 300 give 600. The retarder has base 0 because the mix does
        // not contain it, yet its 4 returned still have to be counted.
        const std::map<int, TReturned> want = {{10, {300, 600, 600}},
                                               {20, {100, 200, 200}},
                                               {30, {c.water_base, c.water_qnt, 360}},
                                               {40, {800, 1600, 1600}},
                                               {50, {1000, 2000, 2000}},
                                               {60, {4, 8, 8}},
                                               {Retarder, {0, 4, 4}}};
        EXPECT_EQ(Returned_Of(*card), want) << c.age_minutes;
        // The mix lacks the retarder: the load holds less than nothing of it.
        EXPECT_DOUBLE_EQ(Card_Item(*card, Retarder).Total_qnt, -4);
        EXPECT_EQ(Card_Item(*card, Retarder).Raw_Mat_Batched_RM_code, Retarder);
        EXPECT_EQ(Card_Item(*card, Retarder).Mdo_modif_Mask, u"30MPA"_s);

        // The totals are derived afresh rather than reduced once more: the retarder stands at -4
        // both before and after this call. Cement is 2400 - 600 = 1800, and water is 1296 - 342 =
        // 954 or 1296 - 360 = 936.
        card->calc_total_qnt(false, false);
        const std::map<int, double> totals = {{10, 1800}, {20, 600},  {30, c.water_total}, {40, 4864},
                                              {50, 6080}, {60, 24},   {Retarder, -4}};
        EXPECT_EQ(Totals_Of(*card), totals) << c.age_minutes;
    }
}

TEST_F(BatchCardReturned, TheAgeInWholeSecondsChoosesTheBookOfItsBand)
{
    // A book per band, each raising the water by its own percentage; band 0 names none.
    const std::pair<const char*, int> books[] = {{"BBK_RET_MODIF_10", 10}, {"BBK_RET_MODIF_30", 30},
                                                 {"BBK_RET_MODIF_45", 45}, {"BBK_RET_MODIF_60", 60}};
    Load_Returned_Ticket(env, Card_Day);
    // The percentage doubles as the book number, so the expected water tells which book was
    // chosen. The 20-minute band is not in the list and keeps the book loaded with the ticket,
    // which is why 25 minutes still gives 342.
    for (const auto& [column, percent] : books) {
        Add_Modif_Book(env, percent, u"G"_s);
        Add_Modif_Version(env, percent, 1, Encode_Date(2024, 1, 1),
                          {{.mask = u"30?PA"_s, .grp = 3, .modif = static_cast<double>(percent), .type = u"T"_s}});
        env.Exec_Raw(u"update ZU_BATCH_BOOKS set %1 = %2"_s.arg(QString::fromLatin1(column)).arg(percent));
    }
    struct TCase {
        // A date less a few minutes is not exact in a double, so an age of 10 minutes can come out
        // a hair below. The cases on a band's edge hold because the age is taken in whole seconds.
        TDateTime age = 0;
        double water_qnt = 0;  // 720 less twice 180 raised by the band's book
    };
    // Each edge is tried from one side or both: 9:59 has no book, 10:00 has 10 %, so 720 - 2 * 198
    // = 324. From 60 minutes on the last band has no upper end: 3 hours gives the same 720 - 2 *
    // 288 = 144.
    const TCase cases[] = {
        {.age = 9 * Minute + 59 * Second, .water_qnt = 360},
        {.age = 10 * Minute, .water_qnt = 324},
        {.age = 25 * Minute, .water_qnt = 342},
        {.age = 44 * Minute + 59 * Second, .water_qnt = 252},
        {.age = 59 * Minute + 59 * Second, .water_qnt = 198},
        {.age = 60 * Minute, .water_qnt = 144},
        {.age = 3 * 60 * Minute, .water_qnt = 144},
    };
    for (const TCase& c : cases) {
        env.Exec_Raw(u"update ZU_SHIP_DOCK set SHD_DATE = %1"_s.arg(Sql_Num(Card_Day - c.age)));
        auto card = Returning_Card();
        card->Calc_Returned_Qnt();
        EXPECT_NEAR(Card_Item(*card, 30).returned_qnt, c.water_qnt, 1e-9) << c.age / Minute;
    }
}

TEST_F(BatchCardReturned, TheTicketsMissingBookOrBookRowMeansNoBook)
{
    // At 25 minutes a book would normally apply and give 342, so the 360 below shows that none was
    // used.
    Load_Returned_Ticket(env, Card_Day - 25 * Minute);
    // The two changes build on each other: first the ticket names no book, then it names book 7
    // while the table of books is empty.
    for (const char* fix : {"update ZU_SHIP_DOCK set SHD_BATCH_BOOK = 0",
                            "update ZU_SHIP_DOCK set SHD_BATCH_BOOK = 7; delete from ZU_BATCH_BOOKS"}) {
        env.Exec_Raw(QString::fromLatin1(fix));
        auto card = Returning_Card();
        card->Calc_Returned_Qnt();
        EXPECT_DOUBLE_EQ(Card_Item(*card, 30).returned_qnt, 360) << fix;
    }
}

TEST_F(BatchCardReturned, AMaterialCountsWithItsRequiredSumWhenItsRealSumIsBelowHalf)
{
    // The returned share is the chosen sum times 2 / 10. Real 40 of 100 is below half, so the
    // required 100 counts and gives 20; real 50 is exactly half and counts itself, giving 10. With
    // nothing required, real 30 counts and gives 6.
    struct TCase {
        double req = 0;
        double real = 0;
        double returned = 0;  // of 2 units of a 10-unit ticket
    };
    Add_Ticket(env, 1, 4001, 10, Card_Day);
    for (const TCase& c : {TCase{.req = 100, .real = 40, .returned = 20}, TCase{.req = 100, .real = 50, .returned = 10},
                           TCase{.req = 100, .real = 0, .returned = 20}, TCase{.req = 100, .real = 130, .returned = 26},
                           TCase{.req = 0, .real = 30, .returned = 6}}) {
        // The ticket stays and only its rows are replaced, so each round sums a single row.
        env.Exec_Raw(u"delete from ZU_SHD_PQNT"_s);
        Add_Ticket_Row(env, {.rm = 40, .silo = 5, .req = c.req, .real = c.real});
        auto card = Returning_Card();
        card->Calc_Returned_Qnt();
        EXPECT_DOUBLE_EQ(Card_Item(*card, 40).returned_qnt_real, c.returned) << c.real;
        // Cement has no row on the ticket, so nothing of it is returned.
        EXPECT_DOUBLE_EQ(Card_Item(*card, 10).returned_qnt_real, 0);
    }
}

TEST_F(BatchCardReturned, AnEarlierTicketWithoutQuantityOrRowsLeavesTheCardAsItWas)
{
    // A ticket without rows is an ordinary case and is not reported. A missing ticket, or a
    // quantity of 0 or less that cannot be divided by, is reported once.
    struct TCase {
        const char* name = "";
        double ticket_qnt = 10;
        bool ticket = true;
        bool rows = false;
        int reports = 0;
    };
    const TCase cases[] = {
        {.name = "no rows", .rows = false, .reports = 0},
        {.name = "no ticket", .ticket = false, .rows = true, .reports = 1},
        {.name = "quantity 0", .ticket_qnt = 0, .rows = true, .reports = 1},
        {.name = "quantity below 0", .ticket_qnt = -2, .rows = true, .reports = 1},
    };
    for (const TCase& c : cases) {
        env.Exec_Raw(u"delete from ZU_SHIP_DOCK; delete from ZU_SHD_PQNT"_s);
        // The error log keeps growing over the rounds, so only the difference from this count
        // belongs to the current case.
        const qsizetype reports_before = env.Error_Log().filter(u"Calc_Returned_Qnt"_s).size();
        if (c.ticket) Add_Ticket(env, 1, 4001, c.ticket_qnt, Card_Day);
        if (c.rows) Add_Ticket_Row(env, {.rm = 10, .silo = 1, .req = 3000, .real = 3000});
        auto card = Returning_Card();
        const std::map<int, double> totals = Totals_Of(*card);
        // A marker value: it survives when the calculation gives up early, and becomes the
        // ticket's 10 when the ticket was read but had no rows.
        card->Returned_shd_total_qnt = 77;
        card->Calc_Returned_Qnt();
        EXPECT_EQ(Totals_Of(*card), totals) << c.name;
        for (const auto& [rm, r] : Returned_Of(*card)) EXPECT_EQ(r, TReturned{}) << c.name << " " << rm;
        EXPECT_EQ(env.Error_Log().filter(u"Calc_Returned_Qnt"_s).size() - reports_before, c.reports) << c.name;
        EXPECT_DOUBLE_EQ(card->Returned_shd_total_qnt, c.reports ? 77 : 10) << c.name;
    }
}

TEST_F(BatchCardReturned, TheLatestDatedVersionAppliesWhereModifyBookTakesTheHighest)
{
    Load_Returned_Ticket(env, Card_Day - 25 * Minute);
    // Version 2 has the higher number but the older date, so the two ways of choosing disagree.
    // Its 50 % would add 90 to the water, where version 1 adds 9.
    Add_Modif_Version(env, Returned_Book, 2, Encode_Date(2023, 6, 1),
                      {{.mask = u"30?PA"_s, .grp = 3, .modif = 50, .type = u"T"_s}});
    // Both calls need an untouched card, because applying a book changes the items in place.
    const auto water_card = [] {
        auto card = New_Batch_Card();
        card->SilentMode = true;
        Add_Card_Item(*card, {.rm = 30, .base = 180, .real = 180}).Rm_Modif_grp = 3;
        return card;
    };
    auto on_ret = water_card();
    EXPECT_EQ(on_ret->Modify_book_on_ret(Returned_Book, 1, true), 0);
    EXPECT_DOUBLE_EQ(Card_Item(*on_ret, 30).Modif, 9);
    EXPECT_EQ(Card_Item(*on_ret, 30).Mdo_Ver, 1);
    EXPECT_DOUBLE_EQ(Card_Item(*on_ret, 30).Total_qnt, 189 * 8);

    auto plain = water_card();
    // The same book and card through the ordinary path: it goes by version number and so takes
    // version 2.
    plain->Modify_book(Returned_Book, 1, true, false);
    EXPECT_EQ(Card_Item(*plain, 30).Mdo_Ver, 2);
}

TEST_F(BatchCardReturned, ABookWithoutAVersionAtTheDateGives99AndStillRecomputesTheTotals)
{
    Add_Modif_Book(env, 12, u"G"_s);
    // The only version starts one second after the card's moment, so it is not yet in force.
    Add_Modif_Version(env, 12, 1, Card_Day + Second, {{.mask = u"30?PA"_s, .grp = 3, .modif = 5, .type = u"T"_s}});
    auto card = New_Batch_Card();
    // The odd real quantity makes the recompute visible: 180.00049 * 8 = 1440.00392, which is
    // rounded to 1440.004.
    TBatch_card_item& water = Add_Card_Item(*card, {.rm = 30, .base = 180, .real = 180.00049});
    water.Rm_Modif_grp = 3;
    EXPECT_EQ(card->Modify_book_on_ret(12, 1, true), 99);
    EXPECT_DOUBLE_EQ(water.Modif, 0);
    EXPECT_DOUBLE_EQ(water.Total_qnt, 1440.004);
    // The groups are set before the version is looked up.
    EXPECT_EQ(water.Active_modif_grp, 3);
}

// Items of a small card: cement (60 % in its silo) and ash (with an earlier modification) in
// group 1, plasticizer dosed against related line 1 but in group 1 too, water in group 3 at 0.
struct TOper_Case {
    const char* name = "";
    bool per_material = false;
    bool percent = false;
    bool add = false;
    // A modification group, or a raw material code when per_material is set.
    int grp = 0;
    double qnt = 0;
    // Multiplies the amount: 5 with factor 2 changes cement by 10.
    double factor = 1;
    double result = 0;
    // raw material -> {Base_Qnt, Modif, Real_qnt}; items not named stay as they were
    std::map<int, std::vector<double>> want{};
    // Whether the plasticizer is still dosed against its related line afterwards. A percentage
    // that reaches it cuts that link, while an amount leaves it in place.
    int related_plasticizer = 1;
};

TEST_F(BatchCardReturned, OperationsNeitherFoldNorClampAndRoundAsTheirKindAsks)
{
    // Group amounts are shared by weight, with the plasticizer counted at its real 4 rather than
    // its base 1. So 8.08 over 300 + 100 + 4 = 404 gives 6, 2 and 0.08, rounded to 0.1, and the
    // result is the sum of the rounded shares, 8.1. Percentages work on the base instead: -3.33 %
    // of 1 gives -0.03. Quantities may go below zero.
    const TOper_Case cases[] = {
        {.name = "group percentage to 0.01", .percent = true, .grp = 1, .qnt = -3.33, .result = -13.35,
         .want = {{10, {300, -9.99, 290.01}}, {20, {100, -3.33, 96.67}}, {60, {1, -0.03, 0.97}}},
         .related_plasticizer = 0},
        {.name = "group percentage below the base", .percent = true, .grp = 1, .qnt = -150, .factor = 1,
         .result = -601.5, .want = {{10, {300, -450, -150}}, {20, {100, -150, -50}}, {60, {1, -1.5, -0.5}}},
         .related_plasticizer = 0},
        {.name = "group amount to 0.1, relative item keeps its real quantity", .grp = 1, .qnt = 8.08, .result = 8.1,
         .want = {{10, {300, 6, 306}}, {20, {100, 2, 102}}, {60, {1, 0.1, 4}}}},
        {.name = "group amount larger than the group", .grp = 1, .qnt = -1000, .result = -1000,
         .want = {{10, {300, -742.6, -442.6}}, {20, {100, -247.5, -147.5}}, {60, {1, -9.9, 4}}}},
        {.name = "group amount on a group of 0", .grp = 3, .qnt = 10, .result = 0},
        {.name = "material amount, no silo share", .per_material = true, .grp = 10, .qnt = 5, .factor = 2,
         .result = 10, .want = {{10, {300, 10, 310}}}},
        {.name = "material amount on a relative item", .per_material = true, .grp = 60, .qnt = 5, .result = 5,
         .want = {{60, {1, 5, 4}}}},
        {.name = "material percentage to 0.01", .per_material = true, .percent = true, .grp = 60, .qnt = 33.3,
         .result = 0.33, .want = {{60, {1, 0.33, 1.33}}}, .related_plasticizer = 0},
        {.name = "material the card lacks, not added", .per_material = true, .grp = 65, .qnt = 5, .result = 0},
        {.name = "material the card lacks, percentage", .per_material = true, .percent = true, .add = true,
         .grp = 65, .qnt = 5, .result = 0},
        {.name = "material the card lacks, amount 0", .per_material = true, .add = true, .grp = 65, .result = 0},
    };
    for (const TOper_Case& c : cases) {
        auto card = New_Batch_Card();
        for (const TCard_Item& v : {TCard_Item{.rm = 10, .base = 300, .real = 300},
                                    TCard_Item{.rm = 20, .base = 100, .real = 100},
                                    TCard_Item{.rm = 60, .base = 1, .real = 4, .related = 1, .mult = 1, .div = 100},
                                    TCard_Item{.rm = 30}})
            Add_Card_Item(*card, v).Active_modif_grp = v.rm == 30 ? 3 : 1;
        // A silo share below 100 must not scale the change: the material amount case still expects
        // the full 10.
        Card_Item(*card, 10).Bu_Silo_percent = 60;
        // An earlier modification is replaced, not added to: -3.33 % of 100 leaves Modif at -3.33
        // and the real quantity at 96.67.
        Card_Item(*card, 20).Modif = 7;
        Card_Item(*card, 20).Real_qnt = 100;
        // Filled so that the check below can tell a cleared list from one that was never set.
        Card_Item(*card, 60).Related_rm_codes_list = u"#0#"_s;
        const double result = card->Do_Modif_oper_on_ret(c.per_material, c.percent, c.add, 12, 3, c.grp, c.qnt,
                                                         c.factor, u"30?PA"_s);
        EXPECT_NEAR(result, c.result, 1e-9) << c.name;
        // None of these cases may add an item, not even those that ask for adding, since they come
        // with a percentage or an amount of 0.
        ASSERT_EQ(card->Card_List->Count(), 4) << c.name;
        for (const auto& [rm, v] : c.want) {
            const TBatch_card_item& it = Card_Item(*card, rm);
            EXPECT_NEAR(it.Base_Qnt, v[0], 1e-9) << c.name << " " << rm;
            EXPECT_NEAR(it.Modif, v[1], 1e-9) << c.name << " " << rm;
            EXPECT_NEAR(it.Real_qnt, v[2], 1e-9) << c.name << " " << rm;
            EXPECT_EQ(it.Mdo_No, 12) << c.name << " " << rm;
            EXPECT_EQ(it.Mdo_Ver, 3) << c.name << " " << rm;
            EXPECT_EQ(it.Modif_Type, c.percent) << c.name << " " << rm;
            EXPECT_DOUBLE_EQ(it.Modif_Percent, c.percent ? c.qnt : 0) << c.name << " " << rm;
        }
        const TBatch_card_item& plasticizer = Card_Item(*card, 60);
        EXPECT_EQ(plasticizer.Related_Rm_Grp, c.related_plasticizer) << c.name;
        EXPECT_EQ(plasticizer.Related_rm_codes_list.isEmpty(), c.related_plasticizer == 0) << c.name;
        // An operation that changes nothing must not leave its book number on an item either.
        if (c.want.empty()) {
            for (const auto& e : *card->Card_List) EXPECT_EQ(e.Object->Mdo_No, 0) << c.name;
        }
    }
}

TEST_F(BatchCardReturned, AnAddedMaterialTakesItsRowAndATotalRoundedByMagnitude)
{
    auto card = New_Batch_Card();
    // Starts from an empty list, so the added item cannot take anything from a neighbour.
    card->Card_List = std::make_unique<TBatch_card_list>();
    card->Screens_tbl = 3150;
    EXPECT_DOUBLE_EQ(card->Do_Modif_oper_on_ret(true, false, true, 12, 3, 65, 0.33333, 1, u"30?PA"_s), 0.33333);
    const TBatch_card_item& it = Card_Item(*card, 65);
    EXPECT_EQ(it.Raw_Mat_desc, u"pump aid"_s);
    EXPECT_EQ(it.Active_modif_grp, 5);
    EXPECT_EQ(it.Mdo_modif_Mask, u"30?PA"_s);
    EXPECT_EQ(it.itm_Screens_tbl, 3150);
    EXPECT_EQ(it.Bu_Silo_percent, 100);
    // 0.33333 * 8 = 2.66664 keeps four decimals here, whereas a total in the thousands, such as
    // 1440.004, keeps three.
    EXPECT_DOUBLE_EQ(it.Total_qnt, 2.6666);
}

TEST_F(BatchCardReturned, AMaterialBookStampsEveryItemWithItsCodeAsGroupAndSetsOff)
{
    // In a book of this type the group field of a row holds a raw material code. Water gains 6 and
    // becomes 186, and the set-off changes material 40 by 6 * -1 / 2 = -3 to 797. The row for 50
    // has a mask that does not match the card, so 50 stays at 1000.
    Add_Modif_Book(env, 12, u"f"_s);
    Add_Modif_Version(env, 12, 1, Encode_Date(2024, 1, 1),
                      {{.mask = u"30?PA"_s, .grp = 30, .modif = 6, .set_off = 40, .mul = -1, .div = 2},
                       {.mask = u"40?PA"_s, .grp = 50, .modif = 6}});
    auto card = New_Batch_Card();
    for (const TCard_Item& v : {TCard_Item{.rm = 30, .base = 180, .real = 180},
                                TCard_Item{.rm = 40, .base = 800, .real = 800},
                                TCard_Item{.rm = 50, .base = 1000, .real = 1000}})
        Add_Card_Item(*card, v).Rm_Modif_grp = 4;
    // The items carry group 4 beforehand, so finding their own codes as active group afterwards
    // shows that the book's type decided it, even for 50, which no row changed.
    EXPECT_EQ(card->Modify_book_on_ret(12, 1, true), 0);
    const std::map<int, double> totals = {{30, 186 * 8}, {40, 797 * 8}, {50, 1000 * 8}};
    EXPECT_EQ(Totals_Of(*card), totals);
    for (int rm : {30, 40, 50}) EXPECT_EQ(Card_Item(*card, rm).Active_modif_grp, rm);
}

TEST_F(BatchCardReturned, RecomputingDosesRelativeItemsAgainstTheirGroupAsItStandsInThePass)
{
    auto card = New_Batch_Card();
    card->Prod_qnt = 2;
    TBatch_card_item& cement = Add_Card_Item(*card, {.rm = 10, .base = 300, .real = 300});
    cement.Rm_Relativity_Group = 1;
    TBatch_card_item& plasticizer =
        Add_Card_Item(*card, {.rm = 60, .base = 4, .real = 4, .related = 1, .mult = 1, .div = 1000});
    // For a relative item this is the dose per related quantity: 2 * 300 / 1000 = 0.6 replaces it,
    // the real quantity becomes 4 + 0.6, and two units make 9.2.
    plasticizer.Modif = 2;
    TBatch_card_item& odd = Add_Card_Item(*card, {.rm = 65, .base = 1, .real = 1, .related = 1, .mult = 1});
    odd.Modif = 3;
    card->calc_total_qnt_on_ret(true);
    EXPECT_DOUBLE_EQ(plasticizer.Modif, 0.6);
    EXPECT_DOUBLE_EQ(plasticizer.Real_qnt, 4.6);
    EXPECT_DOUBLE_EQ(plasticizer.Total_qnt, 9.2);
    EXPECT_DOUBLE_EQ(cement.Total_qnt, 600);
    // No divisor: no dosing beyond the base.
    EXPECT_DOUBLE_EQ(odd.Real_qnt, 1);
    EXPECT_DOUBLE_EQ(odd.Total_qnt, 2);
}

class BatchCardReturnedSave : public BatchCardReturned {
protected:
    void SetUp() override
    {
        BatchCardReturned::SetUp();
        Load_Returned_Ticket(env, Card_Day - 25 * Minute);
        // Ticket 1/4002's own batched rows of the same materials, one of them from silo 0.
        Add_Ticket(env, 1, 4002, 8, Card_Day);
        // Seven rows, with cement in two silos and water in silo 0. Silo 0 is the boundary case:
        // it must count as batched and not be mistaken for a returned row.
        for (const auto& [rm, silo] : {std::pair{10, 1}, {10, 2}, {20, 3}, {30, 0}, {40, 5}, {50, 7}, {60, 8}})
            Add_Ticket_Row(env, {.number = 4002, .rm = rm, .silo = silo, .req = 100, .real = 100});
        // Unit 2 of plant 1 draws cement from silos 1 and 2 at 60/40.
        env.Exec_Raw(u"insert into ZU_PHIS_SILOS (PHS_PLANT, PHS_NUM, PHS_RAW_MAT_CODE, PHS_MODIF_GROUP) values "
                     "(1, 201, 10, 1), (1, 202, 10, 2);"
                     "insert into ZU_BU_SILOS (BUS_PLANT, BUS_BU_NUMBER, BUS_NUM, BUS_PHISICAL_SILO_NUM, "
                     "BUS_RAW_MAT_PERCENT, BUS_WGH_CHN_NUM) values (1, 2, 1, 201, 60, 1), (1, 2, 2, 202, 40, 1)"_s);
    }
    // The return is calculated before the pump aid is added, so that item has no returned quantity
    // and must not produce a row when saved.
    std::unique_ptr<TBatch_card> Computed_Card() const
    {
        auto card = Returning_Card();
        card->Calc_Returned_Qnt();
        // Pump aid, without returned concrete.
        Add_Card_Item(*card, {.rm = 65, .base = 1, .real = 1, .total = 8});
        card->calc_total_qnt(false, false);
        return card;
    }
    static int Batched_Rows()
    {
        return Sql_Value(u"select count(*) from ZU_SHD_PQNT where SDQ_NUMBER = 4002 and SDQ_SILO_CODE >= 0"_s).toInt();
    }
};

TEST_F(BatchCardReturnedSave, TheReturnedMaterialsBecomeRowsBelowSiloZeroBesideTheBatchedOnes)
{
    using TRow = std::tuple<int, int, std::vector<double>>;
    // A returned row stores one quantity as both required and real, and zero for base, humidity
    // and supplier. For water that is the real 360, not the 342 adjusted by the book.
    const auto row = [](int rm, int silo, double q) { return TRow{rm, silo, {0, q, q, 0, 0, 0}}; };
    struct TCase {
        const char* name = "";
        bool fitted = false;
        std::vector<TRow> rows{};
    };
    const TCase cases[] = {
        {.name = "not fitted to a unit",
         .rows = {row(10, -1, 600), row(20, -1, 200), row(30, -1, 360), row(40, -1, 1600), row(50, -1, 2000),
                  row(60, -1, 8), row(Retarder, -1, 4)}},
        {.name = "after batching to unit 2",
         .fitted = true,
         .rows = {row(10, -1, 360), row(10, -2, 240), row(20, -1, 200), row(30, -1, 360), row(40, -1, 1600),
                  row(50, -1, 2000), row(60, -1, 8), row(Retarder, -1, 4)}},
    };
    for (const TCase& c : cases) {
        // Rows left by the previous round would occupy the same keys and make the next save fail.
        env.Exec_Raw(u"delete from ZU_SHD_PQNT where SDQ_SILO_CODE < 0 and SDQ_NUMBER = 4002"_s);
        auto card = Computed_Card();
        QString reply;
        // Fitting to unit 2 splits cement over its two silos: 600 at 60/40 becomes 360 under -1
        // and 240 under -2. Without it each material gets a single row under -1.
        if (c.fitted) card->build_for_bu(1, 2, reply);
        card->save_Returned_qnt(1, 4002);
        EXPECT_EQ(Returned_Rows(4002), c.rows) << c.name;
        // Saving adds beside the ticket's own batched rows, so all seven must still be there.
        EXPECT_EQ(Batched_Rows(), 7) << c.name;
    }
}

TEST_F(BatchCardReturnedSave, ARowThatCannotBeStoredLeavesNoneOfTheOthers)
{
    // Occupies the key that the save needs for the retarder, so storing that row fails.
    Add_Ticket_Row(env, {.number = 4002, .rm = Retarder, .silo = -1, .req = 1, .real = 1});
    auto card = Computed_Card();
    EXPECT_THROW(card->save_Returned_qnt(1, 4002), EDb_Error);
    // The one row left is the one inserted above: whatever the save had stored before the clash is
    // undone, so a ticket never keeps part of a return.
    EXPECT_EQ(Returned_Rows(4002).size(), 1U);
}

}  // namespace
