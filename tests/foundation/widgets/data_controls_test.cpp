#include "foundation/widgets/data_controls.h"

#include "foundation/util/drx_error.h"
#include "tests/support/db_env.h"

#include <QHeaderView>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Lines 1..40 of code table 7, with a calculated field that counts its computations per line.
class DataControls : public ::testing::Test {
protected:
    // The order matters: the lines exist before the query opens, the calculated field and its
    // handler are in place before Open, and the columns are applied before the grid gets its
    // source.
    void SetUp() override
    {
        QString sql;
        // The batch is one string of 40 inserts, each ended by its own semicolon, so it goes to
        // the database in a single call.
        for (int i = 1; i <= 40; ++i)
            sql += QStringLiteral("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, %1, 'line %1');").arg(i);
        env.Exec_Raw(sql);
        q.Name = "Lines";
        // Needed by the tests that edit and post; the query named Fixed further down leaves it
        // unset and refuses typing.
        q.RequestLive = true;
        q.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
        q.Add_Calculated_Field("TWICE", TField_Class::Integer);
        q.OnCalcFields = [this](TDRXQVQuery& d) {
            const int line = d.FieldByName("LINEID").AsInteger();
            ++calcs[line];
            d.FieldByName("TWICE").SetAsInteger(line * 2);
        };
        q.Open();
        // Opening may already have run the handler; the counts start from zero before the grid is
        // attached.
        calcs.clear();
        source.Set_DataSet(&q);
        grid.resize(400, 300);
        // Title_Caption is left out on the last two columns, so the header has to fall back on the
        // field name. The order here fixes the model's column numbers: 0 LINEID, 1 DESCRIPTION, 2
        // TWICE.
        grid.Columns = {{.FieldName = "LINEID", .Title_Caption = "Code", .Width = 60},
                        {.FieldName = "DESCRIPTION", .Width = 120},
                        {.FieldName = "TWICE", .Width = 60}};
        grid.Apply_Columns();
        grid.Set_DataSource(&source);
    }

    // Members are destroyed in reverse order, so the grid goes before its source, the source
    // before the query and the query before the database environment. Keep that order when adding
    // members.
    TDb_Env env;
    TDRXQVQuery q;
    QMap<int, int> calcs;
    TDataSource source;
    TDBGrid grid;
};

}  // namespace

TEST_F(DataControls, AClickMakesTheRowCurrentAndTheDatasetsMovesMoveTheSelection)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Row 2 is the third line, so the click must make record 3 current. visualRect is in viewport
    // coordinates, which is why the click goes to the viewport and not to the grid itself.
    const QRect cell = grid.visualRect(grid.Model().index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 3);

    // From record 3 the move leads to record 4, which is row 3; Last leads to record 40, row 39.
    q.Next();
    EXPECT_EQ(grid.currentIndex().row(), 3);
    q.Last();
    EXPECT_EQ(grid.currentIndex().row(), 39);

    // A filter resets the rows; the selection follows the dataset's new current row.
    q.SetFilter("LINEID > 35");
    q.SetFiltered(true);
    EXPECT_EQ(grid.Model().rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.Model().Cell_Text(0, 0), "36");
}

TEST_F(DataControls, ARowNeverCurrentShowsItsCalculatedFieldsAndThePendingEditStays)
{
    // The edit on record 1 is left open on purpose: fetching another row's text must neither post
    // it, cancel it nor move off it.
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("edited");
    calcs.clear();

    EXPECT_EQ(grid.Model().Cell_Text(29, 2), "60");  // line 30, never current
    EXPECT_EQ(grid.Model().Cell_Text(29, 1), "line 30");
    EXPECT_EQ(grid.Model().Cell_Text(0, 1), "edited");  // the pending edit shows on its row

    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.State(), TDataSet_State::Edit);
    EXPECT_EQ(q.FieldByName("DESCRIPTION").AsString(), "edited");
    EXPECT_EQ(q.FieldByName("TWICE").AsInteger(), 2);
    q.Post();
    EXPECT_EQ(Sql_Value("select DESCRIPTION from ZUVALUES where TABLEID = 7 and LINEID = 1").toString(), "edited");
}

TEST_F(DataControls, PaintingTwiceComputesEachRowsCalculatedFieldsOnce)
{
    calcs.clear();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // grab renders the widget at once, so two full paints follow the one caused by showing the
    // grid.
    grid.grab();
    grid.grab();
    // Without a computed line the loop below would check nothing and pass.
    ASSERT_FALSE(calcs.isEmpty());
    for (auto it = calcs.cbegin(); it != calcs.cend(); ++it) EXPECT_EQ(it.value(), 1) << "line " << it.key();

    // A written row is computed again; the others stay as they were.
    q.SetRecNo(2);
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("two");
    q.Post();
    // Cleared after the post, so a computation made during Post is not counted here.
    calcs.clear();
    EXPECT_EQ(grid.Model().Cell_Text(1, 2), "4");
    EXPECT_EQ(grid.Model().Cell_Text(1, 2), "4");
    // At most one, not exactly one: the row may have been computed already between the post and
    // the clearing, and value(2) gives 0 for a line without an entry. Two reads must not make two
    // computations.
    EXPECT_LE(calcs.value(2), 1);
}

TEST_F(DataControls, TitleClickNamesItsColumnAndCellsTakeTheirColours)
{
    QSignalSpy titles(&grid, &TDBGrid::Title_Click);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.horizontalHeader();
    // The header is a scroll area too, so the click goes to its viewport. The point lies 5 pixels
    // right of where section 1 begins, halfway down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toInt(), 1);
    EXPECT_EQ(grid.Model().headerData(0, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(grid.Model().headerData(1, Qt::Horizontal).toString(), "DESCRIPTION");

    // The callback ignores the column and sets a background for row 4 alone. For row 3 it leaves
    // the colours untouched, and the model must then return an invalid variant so that the view
    // keeps its default background.
    grid.Model().Cell_Colors = [](int row, int, TCell_Colors& c) {
        if (row == 4) c.Background = QColor(Qt::red);
    };
    EXPECT_EQ(grid.Model().data(grid.Model().index(4, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid.Model().data(grid.Model().index(3, 0), Qt::BackgroundRole).isValid());
}

TEST_F(DataControls, FieldEditShowsTheRowWritesWhatIsTypedAndSaysEachChange)
{
    TDBEdit edit;
    edit.Set_DataSource(&source);
    edit.Set_DataField("DESCRIPTION");
    QSignalSpy changes(&edit, &TDBEdit::Changed);
    EXPECT_EQ(edit.text(), "line 1");

    q.Next();
    EXPECT_EQ(edit.text(), "line 2");
    EXPECT_EQ(changes.count(), 1);

    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(q.State(), TDataSet_State::Edit);
    EXPECT_EQ(q.FieldByName("DESCRIPTION").AsString(), "line 2x");
    EXPECT_EQ(changes.count(), 2);

    // A value written by code shows at once.
    q.FieldByName("DESCRIPTION").SetAsString("by code");
    EXPECT_EQ(edit.text(), "by code");
    EXPECT_EQ(changes.count(), 3);
    q.Post();
    EXPECT_EQ(Sql_Value("select DESCRIPTION from ZUVALUES where TABLEID = 7 and LINEID = 2").toString(), "by code");

    // A closed dataset has no row to show, so the edit goes blank instead of keeping the last
    // value.
    q.Close();
    EXPECT_EQ(edit.text(), "");
}

TEST_F(DataControls, TextTypedIntoAReadOnlyQueryIsTakenBackAndChangesNothing)
{
    TDRXQVQuery fixed;
    fixed.Name = "Fixed";
    fixed.SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
    fixed.Open();
    TDataSource fixed_source(nullptr, &fixed);
    TDBEdit edit;
    edit.Set_DataSource(&fixed_source);
    edit.Set_DataField("DESCRIPTION");
    edit.setFocus();
    // The key goes to an edit that is not itself read-only; the refusal has to come from the
    // query, which stays in Browse while the edit returns to the field's text.
    QTest::keyClick(&edit, Qt::Key_X);

    EXPECT_EQ(edit.text(), "line 1");
    EXPECT_EQ(fixed.State(), TDataSet_State::Browse);
    EXPECT_EQ(fixed.FieldByName("DESCRIPTION").AsString(), "line 1");
}

TEST_F(DataControls, ADatasetFreedWhileShownLeavesAnEmptyGridAndEdit)
{
    // On the heap so that the test can delete it while the source, grid and edit still refer to
    // it.
    auto* shown = new TDRXQVQuery;
    shown->SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
    shown->Open();
    TDataSource shown_source(nullptr, shown);
    TDBGrid other;
    other.Columns = {{.FieldName = "LINEID"}, {.FieldName = "DESCRIPTION"}};
    other.Apply_Columns();
    other.Set_DataSource(&shown_source);
    TDBEdit edit;
    edit.Set_DataSource(&shown_source);
    edit.Set_DataField("DESCRIPTION");
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_EQ(other.Model().rowCount(), 40);

    delete shown;
    // Forces a paint after the deletion, when a row or field pointer kept by the grid would be
    // dangling.
    other.grab();
    EXPECT_EQ(other.Model().rowCount(), 0);
    EXPECT_EQ(other.Model().Cell_Text(0, 0), "");
    QTest::keyClick(&edit, Qt::Key_X);  // nothing to write to
    // The source can be used again with another dataset: both controls pick up the fixture's query
    // without being set up anew, and the x typed meanwhile is gone.
    shown_source.Set_DataSet(&q);
    EXPECT_EQ(other.Model().rowCount(), 40);
    EXPECT_EQ(edit.text(), "line 1");
}

TEST_F(DataControls, SortCloseAndReopenWhileShownKeepTheGridOnTheDataset)
{
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    q.SetRecNo(5);
    ASSERT_TRUE(q.Sort_By("LINEID", true));
    grid.grab();
    EXPECT_EQ(grid.Model().Cell_Text(0, 0), "40");
    // Which record is current after the sort is left open; required is that the grid's row and the
    // dataset's RecNo agree and show the same LINEID.
    EXPECT_EQ(grid.currentIndex().row(), q.RecNo() - 1);
    EXPECT_EQ(grid.Model().Cell_Text(q.RecNo() - 1, 0), q.FieldByName("LINEID").AsString());

    q.Close();
    grid.grab();
    EXPECT_EQ(grid.Model().rowCount(), 0);

    // Reopened on another text with fewer fields: the missing column shows nothing.
    q.Clear_Declared_Fields();
    q.SQL.SetText("select LINEID from ZUVALUES where TABLEID = 7 and LINEID <= 3 order by LINEID");
    q.Open();
    grid.grab();
    EXPECT_EQ(grid.Model().rowCount(), 3);
    EXPECT_EQ(grid.Model().Cell_Text(2, 0), "3");
    EXPECT_EQ(grid.Model().Cell_Text(2, 1), "");
    // With three rows left, the last is row 2; the selection must follow on the reopened result as
    // well.
    q.Last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(DataControls, ACalculationThatRaisesWhilePaintingLeavesItsCellEmpty)
{
    q.OnCalcFields = [](TDRXQVQuery& d) {
        const int line = d.FieldByName("LINEID").AsInteger();
        if (line == 3) throw EDrxError("no value for line 3");
        d.FieldByName("TWICE").SetAsInteger(line * 2);
    };
    // Reopened so that the rows are computed by the new handler and not shown from values the old
    // one gave.
    q.Close();
    q.Open();
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.grab();
    EXPECT_EQ(grid.Model().Cell_Text(2, 2), "");
    EXPECT_EQ(grid.Model().Cell_Text(2, 1), "line 3");
    EXPECT_EQ(grid.Model().Cell_Text(3, 2), "8");
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("TWICE").AsInteger(), 2);

    // Clicking the row whose calculation raises leaves the grid usable.
    const QRect cell = grid.visualRect(grid.Model().index(2, 0));
    // The click makes the failing line current, so the handler meets it on the dataset's own row
    // too; painting and moving on must still work afterwards.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    grid.grab();
    q.Last();
    EXPECT_EQ(grid.currentIndex().row(), 39);
}
