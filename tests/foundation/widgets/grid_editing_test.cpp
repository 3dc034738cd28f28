/*
 * Tests editing in a grid bound to a live query: text set on a cell goes into the field of that
 * row, and moving to another row posts what was pending. The fixture opens five rows, and the
 * tests drive the grid's model, the dataset or the mouse. Results are checked twice, in the grid
 * and dataset, which see pending changes, and in the table, which sees posted ones.
 */
#include "foundation/widgets/data_controls.h"

#include "tests/support/db_env.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lines 1..5 of code table 7 in a grid over a live query; TWICE is calculated.
class GridEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(u"insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
                     " (7, 1, 'one'), (7, 2, 'two'), (7, 3, 'three'), (7, 4, 'four'), (7, 5, 'five')"_s);
        q.Name = u"Lines"_s;
        q.RequestLive = true;
        q.SQL.SetText(u"select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID"_s);
        q.Add_Calculated_Field(u"TWICE"_s, TField_Class::Integer);
        q.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName(u"TWICE"_s).SetAsInteger(d.FieldByName(u"LINEID"_s).AsInteger() * 2); };
        q.Open();
        source.Set_DataSet(&q);
        // The tests address cells by this order: 0 is LINEID, 1 DESCRIPTION, 2 TWICE and 3
        // TABLEID.
        grid.Columns = {{.FieldName = u"LINEID"_s, .Title_Caption = u"Code"_s},
                        {.FieldName = u"DESCRIPTION"_s, .Title_Caption = QString()},
                        {.FieldName = u"TWICE"_s, .Title_Caption = QString()},
                        {.FieldName = u"TABLEID"_s, .Title_Caption = QString(), .Width = 40, .Visible = true, .Read_Only = true}};
        grid.Apply_Columns();
        grid.Set_DataSource(&source);
    }
    void Editable()
    {
        grid.Read_Only = false;
        grid.Apply_Options();
    }
    QModelIndex Cell(int row, int column) const { return grid.Model().index(row, column); }
    // Asks the table and not q, so an edit that is still pending does not show here.
    static QString Stored(int line)
    {
        return Sql_Value(u"select DESCRIPTION from ZUVALUES where TABLEID = 7 and LINEID = "_s + QString::number(line))
            .toString();
    }

    // Members are destroyed from the bottom up: the grid goes before its source, the source before
    // the query, and the database last.
    TDb_Env env;
    TMessage_Capture messages;
    TDRXQVQuery q;
    TDataSource source;
    TDBGrid grid;
};

}  // namespace

TEST_F(GridEditing, AGridIsReadOnlyUntilToldOtherwise)
{
    EXPECT_FALSE(grid.Model().flags(Cell(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.Model().setData(Cell(1, 1), u"x"_s));
    // The refused write must not have put the dataset into edit state either.
    EXPECT_EQ(q.State(), TDataSet_State::Browse);

    Editable();
    EXPECT_TRUE(grid.Model().flags(Cell(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.Model().flags(Cell(1, 3)) & Qt::ItemIsEditable);  // a read-only column
}

TEST_F(GridEditing, TextTypedIntoACellIsWrittenIntoThatRowsField)
{
    Editable();
    struct Case {
        const char* what;
        int row;
        int column;
        QString text;
        bool written;
        QStringList messages;
    };
    const Case cases[] = {
        {.what = "a text", .row = 2, .column = 1, .text = u"drei"_s, .written = true, .messages = {}},
        {.what = "not an integer", .row = 3, .column = 0, .text = u"x"_s, .written = false,
         .messages = {u"'x' is not a valid integer value"_s}},
        {.what = "a calculated field", .row = 3, .column = 2, .text = u"9"_s, .written = false, .messages = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.lines.clear();
        const QString before = grid.Model().Cell_Text(c.row, c.column);
        EXPECT_EQ(grid.Model().setData(Cell(c.row, c.column), c.text), c.written);
        EXPECT_EQ(messages.lines, c.messages);
        EXPECT_EQ(grid.Model().Cell_Text(c.row, c.column), c.written ? c.text : before);
        if (c.written) {
            // Grid rows count from 0 and records from 1, so row 2 is record 3.
            EXPECT_EQ(q.RecNo(), c.row + 1);
            EXPECT_EQ(q.State(), TDataSet_State::Edit);
        }
    }
    // The first edit was posted when the second moved to its row.
    EXPECT_EQ(Stored(3), u"drei"_s);
    q.Cancel();
    EXPECT_EQ(Stored(4), u"four"_s);
}

TEST_F(GridEditing, APendingNewRowIsARowOfItsOwnUntilPostedOrCancelled)
{
    Editable();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Inserting at record 3 puts the pending row at index 2 and pushes "three" down to index 3.
    q.SetRecNo(3);
    q.Insert();
    ASSERT_EQ(grid.Model().rowCount(), 6);
    EXPECT_EQ(grid.Model().Current_Row(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // View_Row leaves the pending row out of its count: that row gives -1, and row 3 is the
    // dataset's row 2.
    EXPECT_EQ(grid.Model().View_Row(2), -1);
    EXPECT_EQ(grid.Model().View_Row(3), 2);
    EXPECT_EQ(grid.Model().Cell_Text(2, 1), QString());
    EXPECT_EQ(grid.Model().Cell_Text(3, 1), u"three"_s);

    ASSERT_TRUE(grid.Model().setData(Cell(2, 0), u"9"_s));
    ASSERT_TRUE(grid.Model().setData(Cell(2, 1), u"nine"_s));
    // TABLEID is read-only in the grid, so it is set through the field. Without the 7, Stored
    // would not find the row.
    q.FieldByName(u"TABLEID"_s).SetAsInteger(7);
    EXPECT_EQ(q.State(), TDataSet_State::Insert);
    EXPECT_EQ(grid.Model().Cell_Text(2, 1), u"nine"_s);

    // Choosing another row posts the new one.
    const QRect other = grid.visualRect(Cell(4, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(Stored(9), u"nine"_s);
    EXPECT_EQ(q.State(), TDataSet_State::Browse);
    EXPECT_EQ(grid.Model().rowCount(), 6);
    EXPECT_EQ(q.FieldByName(u"LINEID"_s).AsInteger(), 4);

    q.Append();
    EXPECT_EQ(grid.Model().rowCount(), 7);
    // Append puts the pending row last, at index 6 of 7, and Cancel takes it away again.
    EXPECT_EQ(grid.currentIndex().row(), 6);
    q.Cancel();
    EXPECT_EQ(grid.Model().rowCount(), 6);
}
