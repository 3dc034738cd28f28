/*
 * Checks the search for gaps in numbered records, from the sort order to the result page.
 * Continuity_Fields splits a sort order into group, date and number field; Check_Continuity then
 * walks an open query with those fields and fills header, column widths, rows, total and label of
 * a results object. The fixture gives each test a table whose records keep the order in which they
 * were written, so a test decides exactly which number follows which. Most cases start with fresh
 * results; a few reuse one object to show what a check replaces and what it leaves.
 */
#include "reports/ranges/continuity_check.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The last field is the number. With three or more fields the first is the group and the last but
// one the date, whatever its name, and fields between are ignored, as B in "A,B,C,D". With two
// fields the first is a date only if its name says so: DOC_DATE and Ship_date are, BRANCH is a
// group.
TEST(ContinuityFields, TheSortOrderGivesGroupDateAndNumber)
{
    struct TCase {
        QString sort;
        QString group, date, number;
        // The number field may be found and still not be checked: in these cases D, N, NO and NR,
        // names of one or two letters, give false and DOC_NO gives true. Blanks are cut off first,
        // so "NR " counts as two letters.
        bool checks = true;
    };
    const TCase cases[] = {
        {.sort = u"GROUP_CODE,DOC_DATE,DOC_NO"_s, .group = u"GROUP_CODE"_s, .date = u"DOC_DATE"_s, .number = u"DOC_NO"_s},
        {.sort = u"A,B,C,D"_s, .group = u"A"_s, .date = u"C"_s, .number = u"D"_s, .checks = false},
        {.sort = u"A,B,C,DOC_NO"_s, .group = u"A"_s, .date = u"C"_s, .number = u"DOC_NO"_s},
        {.sort = u"DOC_DATE,DOC_NO"_s, .date = u"DOC_DATE"_s, .number = u"DOC_NO"_s},
        {.sort = u"Ship_date,DOC_NO"_s, .date = u"Ship_date"_s, .number = u"DOC_NO"_s},
        {.sort = u"BRANCH,DOC_NO"_s, .group = u"BRANCH"_s, .number = u"DOC_NO"_s},
        {.sort = u"DOC_NO"_s, .number = u"DOC_NO"_s},
        {.sort = u" BRANCH , DOC_DATE ,DOC_NO "_s, .group = u"BRANCH"_s, .date = u"DOC_DATE"_s, .number = u"DOC_NO"_s},
        {.sort = u""_s, .checks = false},
        {.sort = u"NO"_s, .number = u"NO"_s, .checks = false},
        {.sort = u"BRANCH,NR "_s, .group = u"BRANCH"_s, .number = u"NR"_s, .checks = false},
        {.sort = u"BRANCH,DOC_DATE, N"_s, .group = u"BRANCH"_s, .date = u"DOC_DATE"_s, .number = u"N"_s, .checks = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sort.toStdString());
        const TContinuity_Fields f = Continuity_Fields(c.sort);
        EXPECT_EQ(f.Group, c.group);
        EXPECT_EQ(f.Date, c.date);
        EXPECT_EQ(f.Number, c.number);
        EXPECT_EQ(f.Checks(), c.checks);
    }
}

// One record of the test table, in the query's order.
struct TDoc {
    // A missing group is written as NULL, which is not the same as an empty text, yet it must be
    // reported like one, with an empty group cell.
    std::optional<QString> group;  // none: NULL
    int no = 0;
    std::optional<TDateTime> date;
    QString name;  // the readable name of the group
};

TDateTime Day(int day, int hour = 0, int min = 0)
{
    return Encode_Date_Time(2024, 3, day, hour, min, 0);
}

// The grid's text of a day in March 2024 at midnight.
QString Day_Text(int day)
{
    // Width 2 filled with zeros: 5 becomes "05/03/2024". A time of midnight is not shown, so this
    // is the complete cell text.
    return u"%1/03/2024"_s.arg(day, 2, 10, QChar(u'0'));
}

const QString Nothing_Missing = u"No Missing Records"_s;
const QString Not_Performed = u"Continuity Check was not Performed"_s;
const QString Group_Sort = u"GROUP_CODE,DOC_DATE,DOC_NO"_s;
const QString Default_Columns = u"GROUP_CODE, DOC_DATE, DOC_NO"_s;
// The readable name is found by its alias: "ZULookUp_" followed by the name of the group field.
// The alias must follow GROUP_CODE if that name changes.
const QString Lookup_Columns = u"GROUP_CODE, GROUP_NAME as ZULookUp_GROUP_CODE, DOC_DATE, DOC_NO"_s;

class ContinuityCheck : public ::testing::Test {
protected:
    ContinuityCheck()
    {
        // The table can be created here because the members are constructed before this body runs,
        // env among them.
        Exec_Sql(u"create table T_DOCS (ID INTEGER, GROUP_CODE TEXT, GROUP_NAME TEXT, DOC_DATE DATETIME,"
                 " DOC_NO INTEGER)"_s);
    }

    // Replaces the whole table. IDs count up from 1 in the order of docs, and since Open sorts by
    // ID, that order is the order of the walk.
    void Fill(const std::vector<TDoc>& docs)
    {
        Exec_Sql(u"delete from T_DOCS"_s);
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into T_DOCS (ID, GROUP_CODE, GROUP_NAME, DOC_DATE, DOC_NO)"
                      " values (:ID, :GROUP_CODE, :GROUP_NAME, :DOC_DATE, :DOC_NO)"_s);
        int id = 0;
        for (const TDoc& d : docs) {
            q.ParamByName(u"ID"_s).SetAsInteger(++id);
            // One query object serves all records, so a missing value has to be cleared
            // explicitly; otherwise the parameter would still hold what the record before it set.
            // The date below is handled the same way.
            if (d.group)
                q.ParamByName(u"GROUP_CODE"_s).SetAsString(*d.group);
            else
                q.ParamByName(u"GROUP_CODE"_s).Clear();
            q.ParamByName(u"GROUP_NAME"_s).SetAsString(d.name);
            if (d.date)
                q.ParamByName(u"DOC_DATE"_s).SetAsDateTime(*d.date);
            else
                q.ParamByName(u"DOC_DATE"_s).Clear();
            q.ParamByName(u"DOC_NO"_s).SetAsInteger(d.no);
            q.ExecSQL();
        }
    }

    // The selection in the table's order, as a range's sort order would give it.
    void Open(const QString& columns, const QString& filter = QString())
    {
        // The order is fixed to ID whatever sort order a test hands to Check. This allows
        // sequences such as 4, 5, 1, 2 that a real sort by number could not produce.
        query.SQL.SetText(u"select "_s + columns + u" from T_DOCS order by ID"_s);
        query.Open();
        // An empty filter leaves the query's filter as it is; nothing here switches off one that
        // an earlier call set.
        if (!filter.isEmpty()) {
            query.SetFilter(filter);
            query.SetFiltered(true);
        }
    }

    // Writes into the shared results without resetting them, so a second call in the same test
    // shows what a check leaves over from the first.
    void Check(const QString& sort) { Check_Continuity(Continuity_Fields(sort), query, results); }

    // The environment stands before the query because members are destroyed in reverse order: the
    // query goes first, while its environment still exists.
    TDb_Env env;
    TDRXQVQuery query;
    TContinuity_Results results;
};

TEST_F(ContinuityCheck, HeaderCellsAndWidthsFollowTheFields)
{
    struct TCase {
        const char* what;
        QString sort = Group_Sort;
        QString columns = Default_Columns;
        QString display;
        TContinuity_Row header;
        // Three outcomes are told apart: a width, 0 for a column with nothing to show, and no
        // value for a width the check did not touch. The last occurs for the readable name when
        // there is no group field.
        std::array<std::optional<int>, Continuity_Columns> widths;
    };
    const QString first = u"First Rec./Last Rec. Nr."_s, last = u"Last Rec./Rec. Nr. After Gap"_s;
    const QString missing = u"Missing Records"_s;
    const QString first_date = u"First Date/Gap start"_s, last_date = u"Last Date/Gap Ended"_s;
    // If the selection has both aliases, ZULookUp_ wins over DBSELECT_, even when DBSELECT_ stands
    // first. Without a group no readable name is looked for, although the lookup column is there.
    const TCase cases[] = {
        {.what = "group, date and a lookup name",
         .columns = Lookup_Columns,
         .display = u"ZULookUp_GROUP_CODE"_s,
         .header = {u"GROUP_CODE"_s, u""_s, first_date, first, last_date, last, missing},
         .widths = {150, 175, 175, 175, 175, 175, 175}},
        {.what = "the lookup name before the select description",
         .sort = u"GROUP_CODE ,DOC_DATE,DOC_NO"_s,
         .columns = u"GROUP_CODE, 'x' as DBSELECT_GROUP_CODE, GROUP_NAME as ZULookUp_GROUP_CODE, DOC_DATE, DOC_NO"_s,
         .display = u"ZULookUp_GROUP_CODE"_s,
         .header = {u"GROUP_CODE"_s, u""_s, first_date, first, last_date, last, missing},
         .widths = {150, 175, 175, 175, 175, 175, 175}},
        {.what = "a select description",
         .columns = u"GROUP_CODE, GROUP_NAME as DBSELECT_GROUP_CODE, DOC_DATE, DOC_NO"_s,
         .display = u"DBSELECT_GROUP_CODE"_s,
         .header = {u"GROUP_CODE"_s, u""_s, first_date, first, last_date, last, missing},
         .widths = {150, 175, 175, 175, 175, 175, 175}},
        {.what = "a group without a readable name",
         .header = {u"GROUP_CODE"_s, u""_s, first_date, first, last_date, last, missing},
         .widths = {150, 0, 175, 175, 175, 175, 175}},
        {.what = "no group field",
         .sort = u"DOC_DATE,DOC_NO"_s,
         .columns = Lookup_Columns,
         .header = {u""_s, u""_s, first_date, first, last_date, last, missing},
         .widths = {0, std::nullopt, 175, 175, 175, 175, 175}},
        {.what = "no date field",
         .sort = u"GROUP_CODE,DOC_NO"_s,
         .header = {u"GROUP_CODE"_s, u""_s, u""_s, first, u""_s, last, missing},
         .widths = {150, 0, 0, 175, 0, 175, 175}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is still empty here: header and widths depend on the fields alone and must be
        // filled without a single record.
        Open(c.columns);
        const TContinuity_Fields fields = Continuity_Fields(c.sort);
        EXPECT_EQ(Continuity_Display_Field(query, fields.Group), c.display);
        // Fresh results for each case, or a width left by the case before would hide one that was
        // not set.
        TContinuity_Results r;
        Check_Continuity(fields, query, r);
        EXPECT_EQ(r.Header, c.header);
        EXPECT_EQ(r.Widths, c.widths);
    }
}

// A row holds group, readable name, date and number before the gap, date and number after it, and
// the count missing: 6 followed by 9 gives 9 - 6 - 1 = 2. A group without gaps gets one summary
// row from its first to its last record instead. A restart at 1 is no gap, and neither is a first
// number above 1. A repeated number gets a row with an empty count and does not prevent the
// summary.
TEST_F(ContinuityCheck, TheWalkReportsEachGroupsGapsOrItsSummary)
{
    struct TCase {
        const char* what;
        QString sort = Group_Sort;
        QString columns = Default_Columns;
        QString filter;
        bool open = true;
        std::vector<TDoc> docs;
        std::vector<TContinuity_Row> rows;
        qint64 total = 0;
        // At least three records are needed: 1 and 5 alone are not checked, although numbers are
        // missing between them, while the filtered case still runs with 7, 9 and 10.
        bool shown = true;
    };
    const TCase cases[] = {
        {.what = "a complete group and one with a gap",
         .docs = {{u"A"_s, 1, Day(1)}, {u"A"_s, 2, Day(2)}, {u"A"_s, 3, Day(3)},
                  {u"B"_s, 5, Day(5)}, {u"B"_s, 6, Day(6)}, {u"B"_s, 9, Day(9, 14, 30)}},
         .rows = {{u"A"_s, u""_s, Day_Text(1), u"1"_s, Day_Text(3), u"3"_s, Nothing_Missing},
                  {u"B"_s, u""_s, Day_Text(6), u"6"_s, u"09/03/2024 14:30:00"_s, u"9"_s, u"2"_s}},
         .total = 2},
        {.what = "a sequence restarting at 1",
         .docs = {{u"A"_s, 4, Day(4)}, {u"A"_s, 5, Day(5)}, {u"A"_s, 1, Day(6)}, {u"A"_s, 2, Day(7)}},
         .rows = {{u"A"_s, u""_s, Day_Text(4), u"4"_s, Day_Text(7), u"2"_s, Nothing_Missing}}},
        {.what = "a repeated number",
         .docs = {{u"A"_s, 7, Day(7)}, {u"A"_s, 7, Day(8)}, {u"A"_s, 8, Day(9)}},
         .rows = {{u"A"_s, u""_s, Day_Text(7), u"7"_s, Day_Text(8), u"7"_s, u""_s},
                  {u"A"_s, u""_s, Day_Text(7), u"7"_s, Day_Text(9), u"8"_s, Nothing_Missing}}},
        {.what = "a gap, then a complete group",
         .docs = {{u"B"_s, 1, Day(1)}, {u"B"_s, 3, Day(3)}, {u"C"_s, 1, Day(4)}, {u"C"_s, 2, Day(5)}},
         .rows = {{u"B"_s, u""_s, Day_Text(1), u"1"_s, Day_Text(3), u"3"_s, u"1"_s},
                  {u"C"_s, u""_s, Day_Text(4), u"1"_s, Day_Text(5), u"2"_s, Nothing_Missing}},
         .total = 1},
        {.what = "the readable names of the groups",
         .columns = Lookup_Columns,
         .docs = {{u"A"_s, 1, Day(1), u"Alpha"_s}, {u"A"_s, 2, Day(2), u"Alpha"_s},
                  {u"B"_s, 1, Day(3), u"Beta"_s}, {u"B"_s, 3, Day(4), u"Beta"_s}},
         .rows = {{u"A"_s, u"Alpha"_s, Day_Text(1), u"1"_s, Day_Text(2), u"2"_s, Nothing_Missing},
                  {u"B"_s, u"Beta"_s, Day_Text(3), u"1"_s, Day_Text(4), u"3"_s, u"1"_s}},
         .total = 1},
        {.what = "no group field, starting at 5",
         .sort = u"DOC_DATE,DOC_NO"_s,
         .docs = {{u"A"_s, 5, Day(5)}, {u"B"_s, 6, Day(6)}, {u"C"_s, 7, Day(7)}},
         .rows = {{u""_s, u""_s, Day_Text(5), u"5"_s, Day_Text(7), u"7"_s, Nothing_Missing}}},
        {.what = "an empty first group value, starting at 5",
         .docs = {{std::nullopt, 5, Day(5)}, {std::nullopt, 6, Day(6)}, {u"B"_s, 1, Day(7)}, {u"B"_s, 2, Day(8)}},
         .rows = {{u""_s, u""_s, Day_Text(5), u"5"_s, Day_Text(6), u"6"_s, Nothing_Missing},
                  {u"B"_s, u""_s, Day_Text(7), u"1"_s, Day_Text(8), u"2"_s, Nothing_Missing}}},
        {.what = "no date field, and null dates",
         .sort = u"GROUP_CODE,DOC_NO"_s,
         .docs = {{u"A"_s, 1}, {u"A"_s, 2}, {u"A"_s, 4}},
         .rows = {{u"A"_s, u""_s, u""_s, u"2"_s, u""_s, u"4"_s, u"1"_s}},
         .total = 1},
        {.what = "the records the filter lets through",
         .filter = u"DOC_NO <> 8"_s,
         .docs = {{u"A"_s, 7, Day(7)}, {u"A"_s, 8, Day(8)}, {u"A"_s, 9, Day(9)}, {u"A"_s, 10, Day(10)}},
         .rows = {{u"A"_s, u""_s, Day_Text(7), u"7"_s, Day_Text(9), u"9"_s, u"1"_s}},
         .total = 1},
        {.what = "two records",
         .docs = {{u"A"_s, 1, Day(1)}, {u"A"_s, 5, Day(5)}},
         .shown = false},
        {.what = "the query not open",
         .open = false,
         .docs = {{u"A"_s, 1, Day(1)}, {u"A"_s, 2, Day(2)}, {u"A"_s, 4, Day(4)}},
         .shown = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.docs);
        // The query is still open from the case before. It has to be closed so that the case with
        // open = false really meets a closed query, and so that the others read the new records.
        query.Close();
        if (c.open) Open(c.columns, c.filter);
        TContinuity_Results r;
        Check_Continuity(Continuity_Fields(c.sort), query, r);
        EXPECT_EQ(r.Rows, c.rows);
        EXPECT_EQ(r.Total_Missing, c.total);
        EXPECT_EQ(r.Show_Page, c.shown);
        // The label tells "checked, none missing" from "not checked": the first ends in 0, the
        // second is a sentence of its own.
        EXPECT_EQ(r.Missing_Label, c.shown ? u"Missing Records : "_s + QString::number(c.total) : Not_Performed);
    }
}

TEST_F(ContinuityCheck, WithoutANumberFieldNothingChanges)
{
    // The query is open and has a gap between 2 and 4, so it is the lack of a usable number field
    // alone that stops the check.
    Fill({{u"A"_s, 1, Day(1)}, {u"A"_s, 2, Day(2)}, {u"A"_s, 4, Day(4)}});
    Open(Default_Columns);
    for (const QString& sort : {u""_s, u"GROUP_CODE,NO"_s}) {
        Check(sort);
        EXPECT_EQ(results.Header, TContinuity_Row{});
        // Column 3, the first record number, gets 175 in each header case above; no value here
        // shows that the check returned before setting any width.
        EXPECT_EQ(results.Widths[3], std::nullopt);
        EXPECT_TRUE(results.Rows.empty());
        EXPECT_FALSE(results.Show_Page);
        EXPECT_EQ(results.Missing_Label, Not_Performed);
    }
}

TEST_F(ContinuityCheck, ASecondCheckReplacesTheRowsOfTheFirst)
{
    // The gaps are 3 - 1 - 1 = 1 and 6 - 3 - 1 = 2, so the total is 3. The second check must show
    // 3 again, not 6.
    Fill({{u"A"_s, 1, Day(1), u"Alpha"_s}, {u"A"_s, 3, Day(3), u"Alpha"_s}, {u"A"_s, 6, Day(6), u"Alpha"_s}});
    Open(Lookup_Columns);
    Check(Group_Sort);
    ASSERT_EQ(results.Rows.size(), 2u);
    EXPECT_EQ(results.Missing_Label, u"Missing Records : 3"_s);

    // The same selection without its group: one gap row from 1, the readable names' width kept.
    Check(u"DOC_DATE,DOC_NO"_s);
    const std::vector<TContinuity_Row> rows = {
        {u""_s, u""_s, Day_Text(1), u"1"_s, Day_Text(3), u"3"_s, u"1"_s},
        {u""_s, u""_s, Day_Text(3), u"3"_s, Day_Text(6), u"6"_s, u"2"_s}};
    EXPECT_EQ(results.Rows, rows);
    // The width comes from the first check, since a check without a group field does not touch it.
    EXPECT_EQ(results.Widths[1], 175);
    EXPECT_EQ(results.Missing_Label, u"Missing Records : 3"_s);

    // A selection of two records leaves only the header.
    Fill({{u"A"_s, 1, Day(1)}, {u"A"_s, 2, Day(2)}});
    query.Close();
    Open(Lookup_Columns);
    Check(Group_Sort);
    EXPECT_TRUE(results.Rows.empty());
    EXPECT_FALSE(results.Show_Page);
}

// Document numbers beyond the 32-bit range keep their gaps.
TEST_F(ContinuityCheck, NumbersBeyondTheIntegerRangeAreComparedWhole)
{
    // Written by SQL because TDoc holds its number as int, which ends at 2147483647. Cut to 32
    // bits the numbers in the cells would be wrong; the gap is 3000000004 - 3000000002 - 1 = 1.
    Exec_Sql(u"insert into T_DOCS (ID, GROUP_CODE, DOC_NO) values (1, 'A', 3000000001), (2, 'A', 3000000002),"
             " (3, 'A', 3000000004)"_s);
    Open(Default_Columns);
    Check(u"GROUP_CODE,DOC_NO"_s);
    const std::vector<TContinuity_Row> rows = {
        {u"A"_s, u""_s, u""_s, u"3000000002"_s, u""_s, u"3000000004"_s, u"1"_s}};
    EXPECT_EQ(results.Rows, rows);
    EXPECT_EQ(results.Total_Missing, 1);
}

TEST_F(ContinuityCheck, DatesAndNumbersFollowTheProcessFormats)
{
    // The "/" in a date format stands for the date separator, so with "-" the day reads
    // 2024-03-05. The thousand separator is set to prove that it is not used: document numbers
    // stay "100000".
    Format_Settings().ShortDateFormat = u"yyyy/mm/dd"_s;
    Format_Settings().DateSeparator = u'-';
    Format_Settings().TimeSeparator = u'.';
    Format_Settings().ThousandSeparator = u'.';
    Fill({{u"A"_s, 99999, Day(4)}, {u"A"_s, 100000, Day(5)}, {u"A"_s, 100002, Day(9, 14, 30)}});
    Open(Default_Columns);
    Check(Group_Sort);
    const std::vector<TContinuity_Row> rows = {
        {u"A"_s, u""_s, u"2024-03-05"_s, u"100000"_s, u"2024-03-09 14.30.00"_s, u"100002"_s, u"1"_s}};
    EXPECT_EQ(results.Rows, rows);
}

TEST_F(ContinuityCheck, TextsAreTranslated)
{
    // The two lists belong together by position. The keys are in capitals while the program's
    // texts are not, so texts are looked up without regard to case; a field name shown as a
    // heading is translated too.
    Trans_Keys << u"MISSING RECORDS"_s << u"NO MISSING RECORDS"_s << u"GROUP_CODE"_s;
    Trans_Values << u"Fehlende Sätze"_s << u"Keine Lücke"_s << u"Gruppe"_s;
    Fill({{u"A"_s, 1, Day(1)}, {u"A"_s, 2, Day(2)}, {u"A"_s, 3, Day(3)}});
    Open(Default_Columns);
    Check(Group_Sort);
    EXPECT_EQ(results.Header[0], u"Gruppe"_s);
    EXPECT_EQ(results.Header[6], u"Fehlende Sätze"_s);
    ASSERT_EQ(results.Rows.size(), 1u);
    EXPECT_EQ(results.Rows[0][6], u"Keine Lücke"_s);
    // Only the words are translated; the separator and the number are added afterwards, so the
    // label is not looked up as a whole.
    EXPECT_EQ(results.Missing_Label, u"Fehlende Sätze : 0"_s);
}

}  // namespace
