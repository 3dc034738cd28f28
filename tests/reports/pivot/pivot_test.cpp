/*
 * Checks the pivot builder from source to finished table: which keys come out and in what order,
 * what the cells and totals hold, and which layouts are refused. Small sources are written by hand
 * and passed to Build_Pivot with a layout; Grid then flattens one summary of the result into lines
 * of text, so a failed comparison shows the whole table. Wide makes sources big enough to reach
 * the limits, and the last test takes its source from an open, filtered query instead.
 */
#include "reports/pivot/pivot.h"

#include "foundation/db/query.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using K = TPivot_Field_Kind;

// A count needs no field, so Field keeps its default. The summaries a source offers are compared
// with values built by these two helpers.
TPivot_Summary Count() { return {.Kind = TPivot_Summary_Kind::Count}; }
TPivot_Summary Sum(const QString& field) { return {.Kind = TPivot_Summary_Kind::Sum, .Field = field}; }

// Deliveries: plant, item, day, quantity; one without an item, one without a quantity.
TPivot_Source Deliveries()
{
    // Days go into the rows as plain numbers of type double; it is the Kind of the column that has
    // the pivot show them as dates.
    const double d1 = Encode_Date(2025, 3, 1), d2 = Encode_Date(2025, 3, 2);
    TPivot_Source s;
    s.Columns = {{.Name = u"PLANT"_s, .Label = u"Plant"_s, .Kind = K::Integer},
                 {.Name = u"ITEM"_s, .Label = u"Item"_s, .Kind = K::Text},
                 {.Name = u"DAY"_s, .Label = u"Day"_s, .Kind = K::Date},
                 {.Name = u"QTY"_s, .Label = u"Quantity"_s, .Kind = K::Number},
                 {.Name = u"AT"_s, .Label = u"At"_s, .Kind = K::Other}};
    // The values stand in the order of Columns. The row of plant 2 without a quantity is counted
    // but adds nothing, so that plant has count 2 and sum 10; the row of plant 10 without an item
    // gives the empty key that sorts before 30MPA.
    s.Rows = {{1LL, u"30MPA"_s, d1, 8.0, QVariant()},
              {1LL, u"40MPA"_s, d1, 7.5, QVariant()},
              {2LL, u"30MPA"_s, d2, 10.0, QVariant()},
              {2LL, u"30MPA"_s, d1, QVariant(), QVariant()},
              {10LL, QVariant(), d2, 2.0, QVariant()}};
    return s;
}

// The pivot as lines: the column keys with "Total", then per row its keys and cells of one
// summary, "|" between the cells.
QStringList Grid(const TPivot& p, int summary = 0)
{
    QStringList head;
    // The parts of a key are joined by "/", so ITEM and PLANT read "30MPA/1", and a null part
    // leaves its place empty, as in "/10".
    for (const QStringList& k : p.Column_Keys) head << k.join(u'/');
    head << u"Total"_s;
    QStringList lines{head.join(u'|')};
    // Both loops run one past the last key on purpose: At takes Row_Count() as the total row and
    // Column_Count() as the total column, and with both it gives the grand total.
    for (int r = 0; r <= p.Row_Count(); ++r) {
        QStringList cells;
        // A cell without values has an empty text, not "0", so plant 1 without an empty item reads
        // "1: |8|7.5|15.5".
        for (int c = 0; c <= p.Column_Count(); ++c) cells << Pivot_Value_Text(p.At(r, c, summary));
        lines << (r < p.Row_Count() ? p.Row_Keys[r].join(u'/') : u"Total"_s) + u": "_s + cells.join(u'|');
    }
    return lines;
}

TEST(Pivot, ThreeRowsByOneDimensionGiveTheirSumsAndTheTotal)
{
    TPivot_Source s;
    s.Columns = {{.Name = u"STATUS"_s, .Label = u"Status"_s, .Kind = K::Integer},
                 {.Name = u"CREDIT"_s, .Label = u"Credit"_s, .Kind = K::Number}};
    s.Rows = {{0LL, 100.0}, {1LL, 20.0}, {0LL, 50.5}};
    // The layout says "status" while the column is STATUS: field names are matched without regard
    // to case.
    const TPivot p = Build_Pivot(s, {.Rows = {u"status"_s}, .Summaries = {Sum(u"CREDIT"_s), Count()}});

    EXPECT_EQ(p.Row_Labels, QStringList{u"Status"_s});
    EXPECT_EQ(p.Summary_Labels, (QStringList{u"Sum of Credit"_s, u"Count"_s}));
    // Status 0 sums 100 + 50.5 = 150.5. Without a column dimension only the Total column is left,
    // so each line has a single cell.
    EXPECT_EQ(Grid(p, 0), (QStringList{u"Total"_s, u"0: 150.5"_s, u"1: 20"_s, u"Total: 170.5"_s}));
    EXPECT_EQ(Grid(p, 1), (QStringList{u"Total"_s, u"0: 2"_s, u"1: 1"_s, u"Total: 3"_s}));
}

TEST(Pivot, CellsSummariseTheirRowsWithTotalsByRowAndColumn)
{
    // The expected day texts come from the same function that formats keys, so the test does not
    // depend on the date format in force.
    const QString d1 = Date_To_Str(Encode_Date(2025, 3, 1)), d2 = Date_To_Str(Encode_Date(2025, 3, 2));
    struct {
        const char* name;
        // A layout that names no summary gets the count, which the rows-only and the columns-only
        // case rely on. Without any dimension a single total line remains: the sum of PLANT is 1 +
        // 1 + 2 + 2 + 10 = 16.
        TPivot_Layout layout;
        QStringList want;
    } cases[] = {
        {.name = "rows only, the count",
         .layout = {.Rows = {u"PLANT"_s}},
         .want = {u"Total"_s, u"1: 2"_s, u"2: 2"_s, u"10: 1"_s, u"Total: 5"_s}},
        {.name = "rows and columns, a sum: a missing quantity is not summed, an empty cell stays empty",
         .layout = {.Rows = {u"PLANT"_s}, .Columns = {u"ITEM"_s}, .Summaries = {Sum(u"QTY"_s)}},
         .want = {u"|30MPA|40MPA|Total"_s, u"1: |8|7.5|15.5"_s, u"2: |10||10"_s, u"10: 2|||2"_s,
                  u"Total: 2|18|7.5|27.5"_s}},
        {.name = "columns only",
         .layout = {.Columns = {u"DAY"_s}},
         .want = {d1 + u"|"_s + d2 + u"|Total"_s, u"Total: 3|2|5"_s}},
        {.name = "no dimension: the grand total",
         .layout = {.Summaries = {Sum(u"PLANT"_s)}},
         .want = {u"Total"_s, u"Total: 16"_s}},
        {.name = "two row dimensions, outermost first",
         .layout = {.Rows = {u"ITEM"_s, u"PLANT"_s}, .Summaries = {Count()}},
         .want = {u"Total"_s, u"/10: 1"_s, u"30MPA/1: 1"_s, u"30MPA/2: 2"_s, u"40MPA/1: 1"_s, u"Total: 5"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grid(Build_Pivot(Deliveries(), c.layout)), c.want);
    }
}

// The rows are deliberately out of order, and their values would sort differently as texts: "10"
// would come before "9", and a day-first text of 31 December 2024 would come after one of 9
// January 2025.
TEST(Pivot, KeysSortNullsFirstNumbersAndDatesByValueTextsWithoutRegardToCase)
{
    TPivot_Source s;
    s.Columns = {{.Name = u"N"_s, .Kind = K::Integer}, {.Name = u"T"_s, .Kind = K::Text},
                 {.Name = u"D"_s, .Kind = K::Date}};
    s.Rows = {{10LL, u"b"_s, Encode_Date(2025, 1, 10)},
              {9LL, u"a"_s, Encode_Date(2024, 12, 31)},
              {QVariant(), u"A"_s, Encode_Date(2025, 1, 9)},
              {-1LL, QVariant(), QVariant()}};
    auto keys = [&](const QString& dim) {
        QStringList texts;
        // Row_Keys is a data member, so the loop's reference to it keeps the temporary pivot alive
        // until the loop ends. An accessor returning a reference would not do that before C++23.
        for (const QStringList& k : Build_Pivot(s, {.Rows = {dim}}).Row_Keys) texts << k.join(u'/');
        return texts;
    };
    EXPECT_EQ(keys(u"N"_s), (QStringList{QString(), u"-1"_s, u"9"_s, u"10"_s}));
    // "A" and "a" compare as equal when sorted without case, yet they stay two keys. The capital
    // comes first although its row comes later in the source.
    EXPECT_EQ(keys(u"T"_s), (QStringList{QString(), u"A"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(keys(u"D"_s), (QStringList{QString(), Date_To_Str(Encode_Date(2024, 12, 31)),
                                         Date_To_Str(Encode_Date(2025, 1, 9)), Date_To_Str(Encode_Date(2025, 1, 10))}));
}

TEST(Pivot, WhatASourceOffersAndTheDefaultLayout)
{
    const TPivot_Source s = Deliveries();
    // Integers, texts and dates can be dimensions; QTY, a Number, and AT, of kind Other, are left
    // out.
    EXPECT_EQ(Pivot_Dimensions(s), (QStringList{u"PLANT"_s, u"ITEM"_s, u"DAY"_s}));
    // The count comes first, then a sum for each Integer or Number column in the order of the
    // source. PLANT is therefore offered both as a dimension and as a sum.
    EXPECT_EQ(Pivot_Summaries(s), (std::vector<TPivot_Summary>{Count(), Sum(u"PLANT"_s), Sum(u"QTY"_s)}));
    const TPivot_Layout layout = Default_Pivot_Layout(s);
    EXPECT_EQ(layout.Rows, QStringList{u"PLANT"_s});
    EXPECT_TRUE(layout.Columns.isEmpty());
    EXPECT_EQ(layout.Summaries, std::vector<TPivot_Summary>{Count()});
    // A source without columns has no dimension to offer, and the default layout must cope with
    // that by leaving Rows empty.
    EXPECT_TRUE(Default_Pivot_Layout(TPivot_Source{}).Rows.isEmpty());
}

// A source of n rows: R = row number, C = row number mod cols; 11 text and 11 number columns.
TPivot_Source Wide(int n, int cols)
{
    TPivot_Source s;
    s.Columns = {{.Name = u"R"_s, .Kind = K::Integer}, {.Name = u"C"_s, .Kind = K::Integer}};
    // Eleven of each kind is one more than the ten dimensions or summaries a pivot accepts, so
    // both limits can be passed with fields that are valid in themselves.
    for (int i = 0; i < 11; ++i) {
        s.Columns.push_back({.Name = u"T"_s + QString::number(i), .Kind = K::Text});
        s.Columns.push_back({.Name = u"Q"_s + QString::number(i), .Kind = K::Number});
    }
    for (int r = 0; r < n; ++r) {
        QVariantList row{qlonglong(r), qlonglong(r % cols)};
        // Each Q column holds 1.0 in every row, so its sum equals the number of rows, just as the
        // count does. The check of the accepted layouts depends on this.
        for (int i = 0; i < 11; ++i) row << u"x"_s << 1.0;
        s.Rows.push_back(row);
    }
    return s;
}

TEST(Pivot, BeyondItsLimitsOrOnAFieldItCannotUseThePivotIsAnError)
{
    QStringList texts, eleven_texts;
    // The eleven are the count plus ten sums, so the count uses up one of the ten places like any
    // other summary.
    std::vector<TPivot_Summary> ten_sums, eleven_sums{Count()};
    for (int i = 0; i < 11; ++i) {
        if (i < 10) texts << u"T"_s + QString::number(i);
        eleven_texts << u"T"_s + QString::number(i);
        if (i < 10) ten_sums.push_back(Sum(u"Q"_s + QString::number(i)));
        if (i < 10) eleven_sums.push_back(Sum(u"Q"_s + QString::number(i)));
    }
    // The limit of 100000 applies to row keys x column keys x summaries, without the totals: 316 x
    // 316 = 99856 passes, though 317 x 317 with totals would not. Empty cells count too, since
    // these sources fill just one cell per row. Exactly 50000 x 1 x 2 = 100000 is still accepted.
    struct {
        const char* name;
        int rows;
        int cols;
        TPivot_Layout layout;
        // No value means that the layout must be accepted.
        std::optional<const char*> error = std::nullopt;
    } cases[] = {
        {.name = "10 dimensions", .rows = 2, .cols = 2, .layout = {.Rows = texts}},
        {.name = "11 dimensions", .rows = 2, .cols = 2,
         .layout = {.Rows = eleven_texts.mid(0, 6), .Columns = eleven_texts.mid(6)},
         .error = "The pivot can have at most 10 dimensions"},
        {.name = "10 summaries", .rows = 2, .cols = 2, .layout = {.Summaries = ten_sums}},
        {.name = "11 summaries", .rows = 2, .cols = 2, .layout = {.Summaries = eleven_sums},
         .error = "The pivot can have at most 10 summaries"},
        {.name = "316 x 316 cells", .rows = 316, .cols = 316, .layout = {.Rows = {u"R"_s}, .Columns = {u"C"_s}}},
        {.name = "317 x 316 cells", .rows = 317, .cols = 316, .layout = {.Rows = {u"R"_s}, .Columns = {u"C"_s}},
         .error = "The pivot would have 100172 cells, more than 100000"},
        {.name = "50000 rows x 2 summaries", .rows = 50000, .cols = 1,
         .layout = {.Rows = {u"R"_s}, .Summaries = {Count(), Sum(u"Q0"_s)}}},
        {.name = "50001 rows x 2 summaries", .rows = 50001, .cols = 1,
         .layout = {.Rows = {u"R"_s}, .Summaries = {Count(), Sum(u"Q0"_s)}},
         .error = "The pivot would have 100002 cells, more than 100000"},
        {.name = "a number field as dimension", .rows = 2, .cols = 2, .layout = {.Rows = {u"Q0"_s}},
         .error = "The field Q0 cannot be a dimension of the pivot"},
        {.name = "an unknown dimension", .rows = 2, .cols = 2, .layout = {.Columns = {u"NONE"_s}},
         .error = "The field NONE cannot be a dimension of the pivot"},
        {.name = "a text summed", .rows = 2, .cols = 2, .layout = {.Summaries = {Sum(u"T0"_s)}},
         .error = "The field T0 cannot be summed in the pivot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TPivot_Source s = Wide(c.rows, c.cols);
        if (!c.error) {
            const TPivot p = Build_Pivot(s, c.layout);
            // The grand total of the first summary must be the number of source rows, whether that
            // summary is the count or a sum over ones.
            EXPECT_EQ(Pivot_Value_Text(p.At(p.Row_Count(), p.Column_Count(), 0)), QString::number(c.rows));
            continue;
        }
        try {
            Build_Pivot(s, c.layout);
            // Reached only when Build_Pivot returns normally; without it a layout wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EDrxError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(*c.error));
        }
    }
}

TEST(Pivot, BuiltFromAQueryItsFieldsKeepTheirKindsAndOnlyTheFilteredRowsCount)
{
    TDb_Env env;
    // 45000 and 45000.5 are the same day at midnight and at noon. The pivot must keep them as two
    // keys, because the time belongs to the value.
    env.Exec_Raw(u"create table PIV (K INTEGER, S TEXT, D DATETIME, Q REAL, B BLOB);"
                 "insert into PIV values (1, 'a', 45000, 1.5, null), (1, 'b', 45000.5, 2, null),"
                 " (2, 'a', 45001, 4, null), (3, 'c', null, 8, null);"_s);
    TDRXQVQuery q;
    q.SQL.SetText(u"select K, S, D, Q, B from PIV"_s);
    q.Open();
    q.SetFilter(u"K < 3"_s);
    q.SetFiltered(true);

    const TPivot_Source s = Pivot_Source_Of(q);
    std::vector<K> kinds;
    for (const TPivot_Column& c : s.Columns) kinds.push_back(c.Kind);
    // B is null in each row and still gets a kind, so the kinds have to come from the query's
    // fields and not from the values.
    EXPECT_EQ(kinds, (std::vector<K>{K::Integer, K::Text, K::Date, K::Number, K::Other}));
    // The filter K < 3 drops the fourth row, so its quantity 8 must not reach the totals: column a
    // has 1.5 + 4 = 5.5, b has 2, together 7.5.
    ASSERT_EQ(s.Rows.size(), 3u);

    const TPivot p = Build_Pivot(s, {.Rows = {u"D"_s}, .Columns = {u"S"_s}, .Summaries = {Sum(u"Q"_s)}});
    EXPECT_EQ(Grid(p), (QStringList{u"a|b|Total"_s, Date_Time_To_Str(45000) + u": 1.5||1.5"_s,
                                    Date_Time_To_Str(45000.5) + u": |2|2"_s, Date_Time_To_Str(45001) + u": 4||4"_s,
                                    u"Total: 5.5|2|7.5"_s}));
}

}  // namespace
