/*
 * Checks the unit cost of a raw material as worked out from supplier prices, the book's default
 * price and the usage factor. Each test inserts its rows, asks through one helper and compares the
 * result code and cost. The fixture's cache lies between the calls and the database, so a test
 * that changes rows must clear it before asking again.
 */
#include "pricing/price/raw_mat_cost.h"

#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace Qt::StringLiterals;

// Book, material and plant are also spelled out in the expected cache key 11R3P5B, and 11 in one
// insert, so changing them means changing those.
constexpr int Book = 3;
constexpr int Material = 11;
constexpr int Plant = 5;
constexpr int Supplier = 700;
constexpr int Supplier_Plant = 2;
const TDateTime Day = Encode_Date(2024, 3, 1);

QString Date_Sql(TDateTime d)
{
    // Eight decimals of a day are about a thousandth of a second, so a start time such as noon
    // survives the trip into the SQL.
    return QString::number(d, 'f', 8);
}

class RawMatCost : public ::testing::Test {
protected:
    // The material with its usage factor M/D and the book's source at the default price.
    void Add_Material(int m, int d, double default_price = 50) const
    {
        // Each arg fills all places with the lowest number left, so the material goes into both
        // inserts. Stock and usage unit are the same, which makes their ratio 1.
        env.Exec_Raw(u"insert into ZU_RAW_MAT (RM_CODE, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, RM_STOCK_UNIT, "
                     "RM_USAGE_UNIT) values (%1, %2, %3, 1, 1);"
                     "insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_DEFAULT_PRICE, BBS_SUPP_CODE, "
                     "BBS_PLANT_CODE) values (%4, %1, %5, %6, %7)"_s.arg(Material).arg(m).arg(d).arg(Book)
                         .arg(default_price).arg(Supplier).arg(Supplier_Plant));
    }
    // Plant 0 makes it the supplier's general price; another plant makes it a surcharge for that
    // plant.
    void Add_Price(int plant, TDateTime from, double price) const
    {
        env.Exec_Raw(u"insert into ZU_RAW_PRICE (RMP_SUPP_CODE, RMP_SUPP_PLANT, RMP_RAW_MAT_CODE, RMP_PLANT, "
                     "RMP_DATE, RMP_PRICE) values (%1, %2, %3, %4, %5, %6)"_s.arg(Supplier).arg(Supplier_Plant)
                         .arg(Material).arg(plant).arg(Date_Sql(from)).arg(price));
    }
    struct TAnswer {
        int result;
        double cost;
    };
    TAnswer Cost(TDateTime at, int book = Book)
    {
        // Starts at -1, so a cost of 0 in the answer was written by the call.
        TAnswer a{-1, -1};
        a.result = Get_Raw_Mat_Unit_Cost(Material, book, Plant, at, a.cost, cache);
        return a;
    }

    TDb_Env env;
    TRaw_Cost_Cache cache;
};

struct TPrice_Row {
    int plant;
    double days_after;  // relative to the ticket's day, 10:00
    double price;
};

struct TCost_Case {
    const char* name;
    int m = 1;
    int d = 2;
    std::optional<TPrice_Row> general = {};
    std::optional<TPrice_Row> surcharge = {};
    double want;
};

TEST_F(RawMatCost, PriceIsTheLatestSupplierPriceOrTheDefaultPlusThePlantsSurchargeTimesTheUsageFactor)
{
    // Worked through: (60 + 5) x 1/2 = 32.5, and without a general price (50 + 5) x 1/2 = 27.5.
    // With m at 0 the factor is ignored, d included, and the default 50 is multiplied by the unit
    // ratio of 1.
    const TCost_Case cases[] = {
        {.name = "general and plant price", .general = TPrice_Row{0, -5, 60}, .surcharge = TPrice_Row{Plant, -5, 5},
         .want = 65 * 0.5},
        {.name = "only a plant price", .surcharge = TPrice_Row{Plant, -5, 5}, .want = 55 * 0.5},
        {.name = "a later general price is unused", .general = TPrice_Row{0, 1, 60}, .want = 50 * 0.5},
        {.name = "another plant's price is unused", .surcharge = TPrice_Row{Plant + 1, -5, 5}, .want = 50 * 0.5},
        {.name = "factor 1/1000", .m = 1, .d = 1000, .general = TPrice_Row{0, -5, 40}, .want = 0.04},
        {.name = "no factor: the units' ratio", .m = 0, .d = 1000, .want = 50},
    };
    for (const TCost_Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(u"delete from ZU_RAW_MAT; delete from ZU_BBK_RAW_SRC; delete from ZU_RAW_PRICE"_s);
        // The cases share material, book, plant and day, so without this the first cost would
        // answer for all of them.
        cache.Clear();
        Add_Material(c.m, c.d);
        const TDateTime at = Day + 10.0 / 24;
        if (c.general) Add_Price(c.general->plant, at + c.general->days_after, c.general->price);
        if (c.surcharge) Add_Price(c.surcharge->plant, at + c.surcharge->days_after, c.surcharge->price);
        const TAnswer a = Cost(at);
        EXPECT_EQ(a.result, 0);
        EXPECT_NEAR(a.cost, c.want, 1e-12);
    }
}

TEST_F(RawMatCost, ADayIsLookedUpOnceWhateverTheTimeOfItsTickets)
{
    Add_Material(1, 1);
    Add_Price(0, Day - 10, 40);
    Add_Price(0, Day + 12.0 / 24, 90);
    EXPECT_DOUBLE_EQ(Cost(Day + 7.0 / 24).cost, 40);
    // The price of 90 from noon does not reach this ticket: it shares the day's entry with the one
    // at 7:00.
    EXPECT_DOUBLE_EQ(Cost(Day + 15.0 / 24).cost, 40);
    ASSERT_EQ(cache.Count(), 1);
    // The cast cuts off the time, leaving one key for the whole day.
    EXPECT_EQ(cache.Text(0), u"11R3P5B"_s + QString::number(static_cast<int>(Day)));
    // The next day, or another book, is a lookup of its own.
    EXPECT_DOUBLE_EQ(Cost(Day + 1 + 7.0 / 24).cost, 90);
    EXPECT_EQ(Cost(Day + 7.0 / 24, Book + 1).result, 999);
    // The failed lookup for the other book is stored too, as the third entry.
    EXPECT_EQ(cache.Count(), 3);
}

TEST_F(RawMatCost, ABookWithoutASourceGives999AndZeroAlsoFromTheCache)
{
    env.Exec_Raw(u"insert into ZU_RAW_MAT (RM_CODE, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D) values (11, 1, 1)"_s);
    // The first pass looks the source up, the second is answered from the cache and must not
    // differ.
    for (int pass = 0; pass < 2; ++pass) {
        const TAnswer a = Cost(Day);
        EXPECT_EQ(a.result, 999);
        EXPECT_EQ(a.cost, 0);
    }
    ASSERT_EQ(cache.Count(), 1);
    // The failure is kept as -1, though the caller gets 999 and a cost of 0.
    EXPECT_EQ(cache.Object(0)->Rm_cost, -1);
}

}  // namespace
