/*
 * Checks what a panel grid shows when its single template panel is borrowed to paint several rows:
 * controls fed by a hidden partner, a data source freed under the grid, and a row deleted in the
 * middle of a paint. The fixture inserts three code lines and wires query, source and grid
 * together but leaves the query closed, so a test first hangs its controls on the panel and then
 * opens it. A call to grab() forces a paint, and OnPaintPanel records what the controls hold at
 * that moment.
 */
#include "dictionary/ui/screen_layout.h"

#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/data_controls.h"

#include "tests/support/db_env.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Three rows shown in a panel grid of three rows of 30; the value column V differs per row.
class CtrlGridEdges : public ::testing::Test {
public:
    CtrlGridEdges()
    {
        Insert_Code_Line(902, 1, u"First"_s, u""_s);
        Insert_Code_Line(902, 2, u"Second"_s, u""_s);
        Insert_Code_Line(902, 3, u"Third"_s, u""_s);
        query.RequestLive = true;
        query.SQL.SetText(u"select TABLEID, LINEID, DESCRIPTION, 45000.25 + LINEID * 100 as V from ZUVALUES "
                          u"where TABLEID = 902 order by LINEID"_s);
        grid.resize(200, 90);
        grid.Set_RowCount(3);
        grid.Set_PanelHeight(30);
        grid.Set_DataSource(source.get());
    }

    // A hidden data edit on V with the visible partner, brothers both ways.
    void Pair_With(QWidget* visible, QPointer<QWidget>& visible_brother)
    {
        auto* hidden = new TMyDbEdit(grid.Panel());
        hidden->hide();
        hidden->Set_DataSource(source.get());
        hidden->Set_DataField(u"V"_s);
        // The other direction goes through the reference parameter, because a plain QWidget has no
        // Brother member to set.
        hidden->Brother = visible;
        visible_brother = hidden;
    }

    TDb_Env env;
    TDRXQVQuery query;
    // Held by pointer so that a test can free it while the grid and the query live on.
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>(nullptr, &query);
    TDBCtrlGrid grid;
};

}  // namespace

// The controls a screen puts on a panel grid's template panel that take their value from their
// hidden partner must show each painted row's value, not the current row's.
TEST_F(CtrlGridEdges, PickersAndColourPanelsOnAPaintedRowShowThatRowsValue)
{
    struct TCase {
        const char* name;
        std::function<QWidget*(CtrlGridEdges&)> make;
        std::function<void(QWidget*)> refresh;
        std::function<double(QWidget*)> shown;
    };
    const std::vector<TCase> cases = {
        {.name = "date picker",
         .make =
             [](CtrlGridEdges& t) {
                 auto* w = new TMyDate_Or_Time(t.grid.Panel());
                 t.Pair_With(w, w->Brother);
                 return static_cast<QWidget*>(w);
             },
         .refresh = [](QWidget* panel) { Refresh_Date_Or_Time_Ctrls(panel); },
         .shown = [](QWidget* w) { return static_cast<TMyDate_Or_Time*>(w)->Date_Time(); }},
        {.name = "date-and-time control",
         .make =
             [](CtrlGridEdges& t) {
                 auto* w = new TMyDate_And_Time(t.grid.Panel());
                 t.Pair_With(w, w->Brother);
                 return static_cast<QWidget*>(w);
             },
         .refresh = [](QWidget* panel) { Refresh_DateTime_Mask_Ctrls(panel); },
         .shown = [](QWidget* w) { return static_cast<TMyDate_And_Time*>(w)->Date_And_Time; }},
        {.name = "colour panel",
         .make =
             [](CtrlGridEdges& t) {
                 auto* w = new TMyColorPanel(t.grid.Panel());
                 t.Pair_With(w, w->Brother);
                 return static_cast<QWidget*>(w);
             },
         .refresh = [](QWidget* panel) { Refresh_Color_Panels(panel); },
         .shown = [](QWidget* w) {
             const QColor c = static_cast<TMyColorPanel*>(w)->Color();
             // A colour cannot be turned back into V, so it is matched against the colours of the
             // three whole numbers: the colour of 45100 counts as 45100.25. Any other colour gives
             // -1.0, which fails the comparison.
             return c == To_QColor(45100) ? 45100.25 : c == To_QColor(45200) ? 45200.25 : c == To_QColor(45300) ? 45300.25 : -1.0;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's controls. Taking direct children only keeps the list free of
        // widgets that are already deleted along with their parent.
        for (QWidget* old : grid.Panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
        QWidget* ctrl = c.make(*this);
        // Reopening makes the first row current again and lets the newly made hidden edit take
        // part in the load.
        query.Close();
        query.Open();
        c.refresh(grid.Panel());  // the current row (the first) shown live
        grid.show();
        std::vector<std::pair<int, double>> painted;
        grid.OnPaintPanel = [&](TDBCtrlGrid& g, int, QPainter&) { painted.emplace_back(g.Painting_Row(), c.shown(ctrl)); };
        grid.grab();
        // The handler refers to locals of this loop pass, so it must be gone before they are.
        grid.OnPaintPanel = nullptr;
        // Rows may be painted in any order; sorting by row number leaves that out of the check.
        std::sort(painted.begin(), painted.end());
        EXPECT_EQ(painted, (std::vector<std::pair<int, double>>{{0, 45100.25}, {1, 45200.25}, {2, 45300.25}}));
        EXPECT_DOUBLE_EQ(c.shown(ctrl), 45100.25) << "the live panel keeps the current row's value";
    }
}

TEST_F(CtrlGridEdges, AGridWhoseDataSourceIsFreedNoLongerPaintsTheDatasetsRows)
{
    query.Open();
    grid.show();
    std::vector<int> painted;
    grid.OnPaintPanel = [&](TDBCtrlGrid& g, int, QPainter&) { painted.push_back(g.Painting_Row()); };
    grid.grab();
    std::sort(painted.begin(), painted.end());
    ASSERT_EQ(painted, (std::vector<int>{0, 1, 2}));

    // The query stays open, so its three rows still exist and only the grid's link to them is
    // lost.
    source.reset();
    painted.clear();
    grid.grab();
    EXPECT_EQ(grid.DataSource(), nullptr);
    EXPECT_EQ(painted, (std::vector<int>{-1})) << "only the template panel, bound to nothing";
}

TEST_F(CtrlGridEdges, AStaleValueIsNotPutBackOnTheLivePanelWhenARowGoesDuringAPaint)
{
    auto* edit = new TDBEdit(grid.Panel());
    edit->Set_DataSource(source.get());
    edit->Set_DataField(u"DESCRIPTION"_s);
    query.Open();
    grid.show();
    bool deleted = false;
    grid.OnPaintPanel = [&](TDBCtrlGrid& g, int, QPainter&) {
        // Painting row 1 ("Second"); the current row ("First") goes.
        if (deleted || g.Painting_Row() != 1) return;
        // A further paint of row 1 must not delete a second record.
        deleted = true;
        query.Delete();
    };
    grid.grab();
    grid.OnPaintPanel = nullptr;
    ASSERT_TRUE(deleted);
    // Settles which record is current before the edit is compared with it.
    ASSERT_EQ(query.FieldByName(u"DESCRIPTION"_s).AsString(), u"Second"_s);
    EXPECT_EQ(edit->text(), u"Second"_s) << "the live edit shows the row now current, not the deleted one";
}
