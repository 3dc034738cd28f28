#include "foundation/widgets/data_controls.h"

#include "tests/support/db_env.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Lines of code table 7 shown in a grid; the grid's query reads its first rows at the open.
class GridRows : public ::testing::Test {
protected:
    void Fill(const QStringList& texts)
    {
        QString sql = QStringLiteral("begin;");
        for (int i = 0; i < texts.size(); ++i)
            sql += QStringLiteral("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, %1, '%2');")
                       .arg(i + 1)
                       .arg(texts.at(i));
        env.Exec_Raw(sql + QStringLiteral("commit;"));
    }
    void Open(int first_rows)
    {
        q.SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
        q.Open_Fetch_Rows = first_rows;
        q.Open();
        source.Set_DataSet(&q);
        grid.resize(400, 300);
        grid.Columns = {{.FieldName = "LINEID", .Title_Caption = "Code", .Width = 60},
                        {.FieldName = "DESCRIPTION", .Width = 140}};
        grid.Apply_Columns();
        grid.Set_DataSource(&source);
    }

    TDb_Env env;
    TDRXQVQuery q;
    TDataSource source;
    TDBGrid grid;
};

QStringList Lines(int count)
{
    QStringList texts;
    for (int i = 1; i <= count; ++i) texts << QStringLiteral("line %1").arg(i);
    return texts;
}

}  // namespace

TEST_F(GridRows, TheGridShowsTheRowsReadAndReadsTheOthersOnceShown)
{
    Fill(Lines(300));
    Open(20);
    EXPECT_EQ(grid.Model().rowCount(), 20);
    EXPECT_TRUE(grid.Model().canFetchMore(QModelIndex()));

    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // A part at each turn of the event loop, without waiting for any time.
    for (int turn = 0; turn < 50 && q.Fetching(); ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(q.Fetching());
    EXPECT_EQ(grid.Model().rowCount(), 300);
    EXPECT_EQ(grid.Model().Cell_Text(299, 1), "line 300");
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(GridRows, RowsReadForACallOrByFetchMoreComeIntoTheGrid)
{
    const int lines = TDataSet_Model::Fetch_Rows * 2;
    Fill(Lines(lines));
    Open(20);
    QSignalSpy inserted(&grid.Model(), &QAbstractItemModel::rowsInserted);
    grid.Model().fetchMore(QModelIndex());
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 20);
    EXPECT_EQ(grid.Model().rowCount(), 20 + TDataSet_Model::Fetch_Rows);
    EXPECT_EQ(grid.Model().Cell_Text(20 + TDataSet_Model::Fetch_Rows - 1, 0),
              QString::number(20 + TDataSet_Model::Fetch_Rows));

    // A locate of the last line reads them all; the grid's selection follows the dataset.
    ASSERT_TRUE(q.Locate("LINEID", {lines}));
    EXPECT_EQ(grid.Model().rowCount(), lines);
    EXPECT_FALSE(grid.Model().canFetchMore(QModelIndex()));
    EXPECT_EQ(grid.currentIndex().row(), lines - 1);

    // A new open starts with the first rows again.
    q.Open();
    EXPECT_EQ(grid.Model().rowCount(), 20);
}

// A cell of one line is drawn as the style draws it: the grid's pixels are those of a table
// view with the standard delegate over the same rows, left to right and right to left.
TEST_F(GridRows, PlainCellsLookAsTheStyleDrawsThem)
{
    Fill({"30MPA", "12 34", "(abc) -5", "\u05E9\u05DC\u05D5\u05DD 12", "", "a text much too long to fit into its cell",
          "12.50", "two\nlines"});
    Open(0);
    grid.Row_Select = true;
    grid.Apply_Options();
    grid.Model().Cell_Colors = [](int row, int column, TCell_Colors& c) {
        if (row == 2 && column == 1) {
            c.Background = QColor(Qt::darkBlue);
            c.Text = QColor(Qt::white);
        }
    };
    // Point sizes, and pixel sizes as negative numbers.
    for (const int points : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, -10, -11, -14, -15, -16, -17, -19})
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        SCOPED_TRACE(points);
        QFont font = grid.font();
        if (points > 0) font.setPointSize(points);
        else font.setPixelSize(-points);
        QTableView style_drawn;
        style_drawn.setModel(&grid.Model());
        style_drawn.verticalHeader()->hide();
        style_drawn.setSelectionBehavior(QAbstractItemView::SelectRows);
        for (QTableView* view : {static_cast<QTableView*>(&grid), &style_drawn}) {
            view->setFont(font);
            view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6 + (points & 1));
            view->setLayoutDirection(direction);
            view->resize(400, 300);
            view->setColumnWidth(0, 60);
            view->setColumnWidth(1, 140);
            view->selectionModel()->select(view->model()->index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        QImage drawn(grid.size(), QImage::Format_ARGB32_Premultiplied);
        QImage expected(style_drawn.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        grid.render(&drawn);
        style_drawn.render(&expected);
        EXPECT_TRUE(drawn == expected);
    }
}

// The lines between the cells are those a table view draws with its own solid pen wherever the
// columns and rows stand: hidden, moved, scrolled, without a title row, right to left.
TEST_F(GridRows, GridLinesLieWhereTheTableViewDrawsThem)
{
    Fill(Lines(80));
    Open(0);
    grid.Columns.push_back({.FieldName = "LINEID", .Title_Caption = "Again", .Width = 50});
    struct TCase {
        const char* name;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int hidden_column = -1;
        int hidden_row = -1;
        bool moved = false;
        int scroll_rows = 0;
        int scroll_x = 0;
        bool no_titles = false;
    };
    const TCase cases[] = {
        {.name = "plain"},
        {.name = "right to left", .direction = Qt::RightToLeft},
        {.name = "hidden column, scrolled", .hidden_column = 1, .scroll_rows = 17},
        {.name = "hidden row, moved column", .hidden_row = 3, .moved = true},
        {.name = "no titles, right to left, scrolled sideways", .direction = Qt::RightToLeft, .scroll_x = 30, .no_titles = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDBGrid own;
        TDBGrid pen_drawn;
        // A pen of its own: the table view draws the lines.
        pen_drawn.setGridStyle(Qt::SolidLine);
        for (TDBGrid* view : {&own, &pen_drawn}) {
            view->Set_DataSource(&source);
            view->Columns = grid.Columns;
            view->Apply_Columns();
            view->setLayoutDirection(c.direction);
            view->resize(c.scroll_x ? 180 : 400, 300);
            if (c.hidden_column >= 0) view->setColumnHidden(c.hidden_column, true);
            if (c.hidden_row >= 0) view->setRowHidden(c.hidden_row, true);
            if (c.moved) view->horizontalHeader()->moveSection(0, 2);
            if (c.no_titles) view->horizontalHeader()->hide();
            view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
            // Laid out as shown (the pending resize), without a window that one of them activates.
            QImage settle(view->size(), QImage::Format_ARGB32_Premultiplied);
            view->render(&settle);
            view->verticalScrollBar()->setValue(c.scroll_rows);
            view->horizontalScrollBar()->setValue(c.scroll_x);
        }
        QImage drawn(own.size(), QImage::Format_ARGB32_Premultiplied);
        QImage expected(pen_drawn.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        own.render(&drawn);
        pen_drawn.render(&expected);
        EXPECT_TRUE(drawn == expected);
        // A part of the rows painted again.
        const QRegion part(QRect(10, 40, 120, 70));
        own.viewport()->render(&drawn, QPoint(), part);
        pen_drawn.viewport()->render(&expected, QPoint(), part);
        EXPECT_TRUE(drawn == expected);
    }
}

// The grid's tall scroll bar, painted in bands, has the pixels of a table view's own, at the
// top, in the middle and at the end of the rows and over a part painted again.
TEST_F(GridRows, ATallScrollBarLooksAsATableViewsOwn)
{
    Fill(Lines(300));
    Open(0);
    QTableView own_paint;
    own_paint.setModel(&grid.Model());
    own_paint.verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
    for (QTableView* view : {static_cast<QTableView*>(&grid), &own_paint}) {
        view->verticalHeader()->hide();
        view->resize(400, 450);
        QImage settle(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&settle);
    }
    for (const double at : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(at);
        QImage drawn(grid.verticalScrollBar()->size(), QImage::Format_ARGB32_Premultiplied);
        QImage expected(own_paint.verticalScrollBar()->size(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_GT(drawn.height(), 200);
        for (QTableView* view : {static_cast<QTableView*>(&grid), &own_paint})
            view->verticalScrollBar()->setValue(static_cast<int>(at * view->verticalScrollBar()->maximum()));
        drawn.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        grid.verticalScrollBar()->render(&drawn);
        own_paint.verticalScrollBar()->render(&expected);
        EXPECT_TRUE(drawn == expected);
        const QRegion part(QRect(0, 50, drawn.width(), 130));
        drawn.fill(Qt::transparent);
        expected.fill(Qt::transparent);
        grid.verticalScrollBar()->render(&drawn, QPoint(), part);
        own_paint.verticalScrollBar()->render(&expected, QPoint(), part);
        EXPECT_TRUE(drawn == expected);
    }
}


