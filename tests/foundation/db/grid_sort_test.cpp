#include "foundation/db/grid_sort.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(GridSort, ClickingAColumnThreeTimesSortsAscendingDescendingAscending)
{
    const QString query = u"select A, B from T\n"_s;
    TSort_Column a{.Field_Name = u"A"_s, .Title = u"Name"_s};
    const QList<TSort_Column> others{{.Field_Name = u"B"_s, .Title = u"Amount"_s}};
    struct Step {
        QString want_sql;
        QString want_title;
    };
    const Step steps[] = {
        {.want_sql = u"select A, B from T\nOrder By A"_s, .want_title = u"Name/\\"_s},
        {.want_sql = u"select A, B from T\nOrder By A DESC"_s, .want_title = u"Name\\/"_s},
        {.want_sql = u"select A, B from T\nOrder By A"_s, .want_title = u"Name/\\"_s},
    };
    QString sql = query;
    for (const Step& s : steps) {
        const TGrid_Sort sort = Sort_Grid_By_Column(sql, a, others);
        ASSERT_TRUE(sort.Sorted);
        EXPECT_EQ(sort.Sql, s.want_sql);
        EXPECT_EQ(sort.Title, s.want_title);
        EXPECT_EQ(sort.Other_Titles, QStringList{u"Amount"_s});
        sql = sort.Sql + u"\n"_s;  // the query's text keeps its line break
        a.Title = sort.Title;
    }
}

TEST(GridSort, ClickingAnotherColumnClearsTheMarkersOfOtherFields)
{
    // The last of the other columns names the clicked field in lower case, so it counts as the
    // same field and keeps its marker. A and C lose theirs, whichever direction it shows. The DESC
    // that belonged to A is not carried over: B starts ascending.
    const TGrid_Sort sort = Sort_Grid_By_Column(u"select A, B from T\nOrder By A DESC\n"_s,
                                                {.Field_Name = u"B"_s, .Title = u"Amount"_s},
                                                {{.Field_Name = u"A"_s, .Title = u"Name\\/"_s},
                                                 {.Field_Name = u"C"_s, .Title = u"Site/\\"_s},
                                                 {.Field_Name = u"b"_s, .Title = u"Amount again/\\"_s}});
    EXPECT_EQ(sort.Sql, u"select A, B from T\nOrder By B"_s);
    EXPECT_EQ(sort.Title, u"Amount/\\"_s);
    EXPECT_EQ(sort.Other_Titles, (QStringList{u"Name"_s, u"Site"_s, u"Amount again/\\"_s}));
}

TEST(GridSort, TheNewOrderReplacesOnlyTheLastTopLevelOrderBy)
{
    struct Case {
        QString sql;
        QString field;
        QString want;
    };
    // An existing clause is replaced where it stands, so the blank or line break before it is
    // kept; where there is none, the new clause starts on a line of its own. The case with N shows
    // that 'order by' inside quotes is data, and that ORDER and BY may be parted by a line break.
    const Case cases[] = {
        {.sql = u"select * from (select X from T order by X) Q order by Y\n"_s,
         .field = u"X"_s,
         .want = u"select * from (select X from T order by X) Q Order By X"_s},
        // one inside a sub-selection only: the outer query has none yet
        {.sql = u"select * from (select X from T order by X) Q\n"_s,
         .field = u"Y"_s,
         .want = u"select * from (select X from T order by X) Q\nOrder By Y"_s},
        {.sql = u"select X from T where N = 'order by' ORDER\n  BY X desc\n"_s,
         .field = u"N"_s,
         .want = u"select X from T where N = 'order by' Order By N"_s},
        // a text without a final line break still gets white space before the clause
        {.sql = u"select X from T"_s, .field = u"X"_s, .want = u"select X from T\nOrder By X"_s},
        {.sql = u"select X from T order by X"_s, .field = u"X"_s, .want = u"select X from T Order By X"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sort_Grid_By_Column(c.sql, {.Field_Name = c.field, .Title = u"t"_s}, {}).Sql, c.want) << c.sql.toStdString();
}

TEST(GridSort, AnAliasSortsByItsExpression)
{
    struct Case {
        QString sql;
        QString field;
        QString want;
    };
    // An alias gives way to the single word in front of its "as", written in either case: TOTAL
    // sorts by SUM(Q) and N by count(*).
    const Case cases[] = {
        {.sql = u"select SUM(Q) AS TOTAL from T group by K\n"_s,
         .field = u"TOTAL"_s,
         .want = u"select SUM(Q) AS TOTAL from T group by K\nOrder By SUM(Q)"_s},
        {.sql = u"select K, count(*) as N from T group by K\n"_s,
         .field = u"N"_s,
         .want = u"select K, count(*) as N from T group by K\nOrder By count(*)"_s},
        // a name after a comma, and a word that only starts with "as", are no alias
        {.sql = u"select A, B from T\n"_s, .field = u"B"_s, .want = u"select A, B from T\nOrder By B"_s},
        {.sql = u"select ASSET X from T\n"_s, .field = u"X"_s, .want = u"select ASSET X from T\nOrder By X"_s},
        // an expression of several words cannot be taken whole: the alias sorts
        {.sql = u"select SUM(Q * 2) AS TOTAL from T\n"_s,
         .field = u"TOTAL"_s,
         .want = u"select SUM(Q * 2) AS TOTAL from T\nOrder By TOTAL"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sort_Grid_By_Column(c.sql, {.Field_Name = c.field, .Title = u"t"_s}, {}).Sql, c.want) << c.sql.toStdString();
}

TEST(GridSort, AColumnWithoutAFieldChangesNothing)
{
    // Without a field name there is nothing to sort by, so the SQL keeps even its final line
    // break, and the markers stay on both the clicked title and the other one.
    const TGrid_Sort sort = Sort_Grid_By_Column(u"select A from T\n"_s, {.Field_Name = u""_s, .Title = u"x/\\"_s},
                                                {{.Field_Name = u"A"_s, .Title = u"A/\\"_s}});
    EXPECT_FALSE(sort.Sorted);
    EXPECT_EQ(sort.Sql, u"select A from T\n"_s);
    EXPECT_EQ(sort.Title, u"x/\\"_s);
    EXPECT_EQ(sort.Other_Titles, QStringList{u"A/\\"_s});
}

TEST(GridSort, CutSortMarkerCutsAtTheAscendingMarkerFirst)
{
    EXPECT_EQ(Cut_Sort_Marker(u"Name/\\"_s), u"Name"_s);
    EXPECT_EQ(Cut_Sort_Marker(u"Name\\/"_s), u"Name"_s);
    // The marker at the end is found first and the \/ in the middle survives. Looking for the
    // descending marker first would leave only A.
    EXPECT_EQ(Cut_Sort_Marker(u"A\\/B/\\"_s), u"A\\/B"_s);
    EXPECT_EQ(Cut_Sort_Marker(u"Name"_s), u"Name"_s);
}

TEST(GridSort, GetPrevWordCollectsTheWordBeforeThePosition)
{
    struct Case {
        QString text;
        QChar delimiter;
        int position;  // -1: the end of the text
        QString want;
    };
    // The word is gathered backwards from the position: blanks met first are kept, then characters
    // are taken until a blank or the delimiter. In "one two three" position 6 is the last letter
    // of two and gives "two"; position 7 is the blank after it and gives "two ". Where only blanks
    // were gathered the result is empty. A null QChar means no delimiter, so the comma in x,yz is
    // taken along.
    const Case cases[] = {
        {.text = u"a, bc  "_s, .delimiter = u',', .position = -1, .want = u"bc  "_s},
        {.text = u"x,yz"_s, .delimiter = u',', .position = -1, .want = u"yz"_s},
        {.text = u"abc"_s, .delimiter = u',', .position = -1, .want = u"abc"_s},
        {.text = u"   "_s, .delimiter = u',', .position = -1, .want = u""_s},
        {.text = u"x,  "_s, .delimiter = u',', .position = -1, .want = u""_s},
        {.text = u"x,yz"_s, .delimiter = QChar(), .position = -1, .want = u"x,yz"_s},
        {.text = u"one two three"_s, .delimiter = u',', .position = 6, .want = u"two"_s},
        {.text = u"one two three"_s, .delimiter = u',', .position = 7, .want = u"two "_s},
        {.text = u""_s, .delimiter = u',', .position = -1, .want = u""_s},
    };
    for (const Case& c : cases) {
        // Positions count from zero, so the end is size minus one. For a text of no characters
        // that is -1, which the function must accept.
        const int position = c.position < 0 ? static_cast<int>(c.text.size()) - 1 : c.position;
        EXPECT_EQ(Get_Prev_Word(c.text, c.delimiter, position), c.want) << c.text.toStdString();
    }
}
