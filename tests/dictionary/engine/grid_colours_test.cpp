/*
 * Covers how grid rows get their colours: the text colour for a background, the line a rule or row
 * points to, and the cache that remembers the colour found. The fixture opens a small table over
 * the demo's colour table, and its tests work on that open query. Row numbers count in the current
 * order of the query, so sorting, reopening or cancelling an edit changes what a remembered colour
 * may stand for. Sorting and the trimming of field names are checked alongside.
 */
#include "dictionary/engine/grid_colours.h"

#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TextColour, IsWhiteExactlyWhenRedGreenAndBlueAddUpToLessThan300)
{
    struct Case {
        int color;
        bool white;
    };
    // Red sits in the lowest byte and blue in the third, so 255 is pure red and 8388608 (0x800000)
    // is navy. The last two cases sit on either side of the limit: 3 x 99 = 297 and 3 x 100 = 300.
    for (const Case c : {Case{.color = 255, .white = true},          // pure red: 255
                         Case{.color = 65535, .white = false},       // yellow: 510
                         Case{.color = 8388608, .white = true},      // navy: 128
                         Case{.color = 8421504, .white = false},     // grey: 384
                         Case{.color = 0, .white = true},
                         Case{.color = 0x00636363, .white = true},   // 297
                         Case{.color = 0x00646464, .white = false}})  // 300, not below
        EXPECT_EQ(White_Text_On(c.color), c.white) << c.color;
}

// One prefix is removed, whatever its case, and the blanks around the rest go too. "SELECTED"
// stays whole because that prefix includes the underscore. In "SELECT_ DBSELECT_A" the second
// prefix survives, and a name that is nothing but a prefix becomes empty.
TEST(StripFieldPrefix, RemovesOneLeadingBuilderPrefixWithoutRegardToCase)
{
    struct Case {
        QString in, out;
    };
    for (const Case& c : {Case{.in = u" XCheckedFLAG "_s, .out = u"FLAG"_s},
                          Case{.in = u"dbselect_CUST"_s, .out = u"CUST"_s},
                          Case{.in = u"Select_X"_s, .out = u"X"_s},
                          Case{.in = u"SELECTED"_s, .out = u"SELECTED"_s},
                          Case{.in = u"XChecked"_s, .out = u""_s},
                          Case{.in = u"SELECT_ DBSELECT_A"_s, .out = u"DBSELECT_A"_s}}) {
        QString name = c.in;
        Strip_Field_Prefix(name);
        EXPECT_EQ(name, c.out) << c.in.toStdString();
    }
}

// Rows of a table of their own over the demo database's colour table 3240 (lines 0, 1 and 9).
class GridColours : public ::testing::Test {
protected:
    GridColours()
    {
        // Code tables are cached beyond a single test, so the caches are emptied before the demo
        // data is loaded and again in the destructor. Otherwise colours of another database could
        // be returned.
        Reset_Code_Table_Caches();
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(u"create table PAINT_ROWS (ID INTEGER PRIMARY KEY, NAME TEXT, STATUS INTEGER, FLAG TEXT);"
                     "insert into PAINT_ROWS values (1, 'Beton', 9, 'T'), (2, 'Alpha', 4, 'F'),"
                     " (3, 'Crane', 1, 'T')"_s);
        q.SQL.SetText(u"select * from PAINT_ROWS order by ID"_s);
        // The calculated field is added before the query opens. It has no column in the table,
        // which the sorting test relies on.
        q.Add_Calculated_Field(u"CALC_NOTE"_s, TField_Class::Text, 10);
        q.Open();
        status_rule.Color_Fld = u"STATUS"_s;
        status_rule.Color_Tbl = 3240;
        // The mode is a global, so the old value is kept and put back by the destructor for the
        // tests that follow.
        saved_mode = Value_Err_Msg_Mode;
        Value_Err_Msg_Mode = 1;
    }
    ~GridColours() override
    {
        Value_Err_Msg_Mode = saved_mode;
        Reset_Code_Table_Caches();
    }
    // Lists the names in the query's present order. The walk moves the cursor and leaves it at the
    // end.
    QStringList Names()
    {
        QStringList names;
        for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName(u"NAME"_s).AsString();
        return names;
    }

    TDb_Env env;
    TDRXQVQuery q;
    TMyColor_Obj status_rule;
    int saved_mode = 0;
};

TEST_F(GridColours, SortDatasetByFieldSortsAnOpenDataSetInEitherDirection)
{
    ASSERT_TRUE(Sort_Dataset_By_Field(&q, u"NAME"_s, true));
    EXPECT_EQ(Names(), (QStringList{u"Crane"_s, u"Beton"_s, u"Alpha"_s}));
    ASSERT_TRUE(Sort_Dataset_By_Field(&q, u"NAME"_s, false));
    EXPECT_EQ(Names(), (QStringList{u"Alpha"_s, u"Beton"_s, u"Crane"_s}));
}

// Refusal is a false result, not an exception: for no data set, a closed one, an empty or unknown
// field, and a calculated field. The final check shows that the refused calls left the rows in ID
// order.
TEST_F(GridColours, SortDatasetByFieldRefusesWhatItCannotSort)
{
    TDRXQVQuery closed;
    EXPECT_FALSE(Sort_Dataset_By_Field(nullptr, u"NAME"_s, false));
    EXPECT_FALSE(Sort_Dataset_By_Field(&closed, u"NAME"_s, false));
    EXPECT_FALSE(Sort_Dataset_By_Field(&q, u""_s, false));
    EXPECT_FALSE(Sort_Dataset_By_Field(&q, u"NO_SUCH"_s, false));
    EXPECT_FALSE(Sort_Dataset_By_Field(&q, u"CALC_NOTE"_s, false));
    EXPECT_EQ(Names(), (QStringList{u"Beton"_s, u"Alpha"_s, u"Crane"_s}));
}

TEST_F(GridColours, RuleLinesComeFromTheFixedLineTheRowsValueOrItsYesNo)
{
    TMyColor_Obj fixed = status_rule;
    fixed.Color_num = 0;
    TMyColor_Obj yes_no;
    yes_no.Color_Fld = u"FLAG"_s;
    yes_no.Is_Boolean = true;
    EXPECT_EQ(Color_Line_Of(fixed, q, 0), 0);
    EXPECT_EQ(Color_Line_Of(status_rule, q, 0), 9);
    EXPECT_EQ(Color_Line_Of(status_rule, q, 2), 1);
    EXPECT_EQ(Color_Line_Of(yes_no, q, 0), 1);
    EXPECT_EQ(Color_Line_Of(yes_no, q, 1), 0);
}

// After an ampersand the text is the line number itself, with 0 when it is not a number. Without
// one it names a field of the row.
TEST_F(GridColours, RowColourLineOfAnAmpersandIsItsNumberOrZero)
{
    struct Case {
        QString field;
        int line;
    };
    TTblObject object;
    object.Color_Tbl = 3240;
    for (const Case& c : {Case{.field = u"&5"_s, .line = 5}, Case{.field = u"&x"_s, .line = 0},
                          Case{.field = u"STATUS"_s, .line = 9}}) {
        object.Color_Fld = c.field;
        EXPECT_EQ(Row_Color_Line_Of(object, q, 0), c.line) << c.field.toStdString();
    }
}

TEST_F(GridColours, ColoursAreLookedUpOncePerRowAndRuleUntilTheRowsChange)
{
    TRow_Color_Cache& cache = TRow_Color_Cache::Of(q);
    EXPECT_EQ(&cache, &TRow_Color_Cache::Of(q));
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 0), std::optional<int>(8421631));
        EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 1), std::nullopt);  // line 4 has no colour
    }
    // Six calls cost two lookups, one per row. The row without a colour counts as well: "no
    // colour" is remembered like any other result.
    EXPECT_EQ(cache.Lookups(), 2);

    // Sorted, row 0 is another record: looked up again.
    ASSERT_TRUE(q.Sort_By(u"NAME"_s, false));
    EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 0), std::nullopt);  // Alpha, line 4
    EXPECT_EQ(cache.Lookups(), 3);
    q.Close();
    q.Open();
    EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 0), std::optional<int>(8421631));
    EXPECT_EQ(cache.Lookups(), 4);
}

// Painting asks for the same colour again and again, so an unknown field must not write to the
// error log each time.
TEST_F(GridColours, AMissingColourFieldIsReportedOnceAndGivesNoColour)
{
    TMyColor_Obj broken = status_rule;
    broken.Color_Fld = u"NO_SUCH"_s;
    TRow_Color_Cache& cache = TRow_Color_Cache::Of(q);
    EXPECT_EQ(cache.Rule_Color(u"X"_s, broken, 0), std::nullopt);
    EXPECT_EQ(cache.Rule_Color(u"X"_s, broken, 0), std::nullopt);
    EXPECT_EQ(env.Error_Log().filter(u"NO_SUCH"_s).size(), 1) << env.Error_Log().join(u'\n').toStdString();
}

TEST_F(GridColours, ACancelledEditGivesTheRowItsStoredColourBack)
{
    q.Close();
    // Set while the query is closed, so that it opens for editing.
    q.RequestLive = true;
    q.Open();
    TRow_Color_Cache& cache = TRow_Color_Cache::Of(q);
    q.First();
    q.Edit();
    q.FieldByName(u"STATUS"_s).SetAsInteger(1);
    EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 0), std::optional<int>(8454143));  // line 1, as typed

    q.Cancel();

    EXPECT_EQ(cache.Rule_Color(u"STATUS"_s, status_rule, 0), std::optional<int>(8421631));  // line 9, as stored
}

}  // namespace
