/*
 * Tests how the placement, colour and font stored in a ZUKIND row reach windows, panels and grids,
 * how design mode hangs handlers on controls, and how panel grids scroll and paint. Where stored
 * values are needed, a test inserts a row, and Open_Kind or a Setup call makes it the current
 * kind, reached through the global dm_Kind, before the layout is applied. Event tests put lambdas
 * into the Ev_ slots and record the senders. The later fixtures bind a live query to a grid and
 * look at its controls from inside OnPaintPanel.
 */
#include "dictionary/ui/screen_layout.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/widget_events.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Lends the global dm_Kind a kind module for the length of one test. The destructor body runs
// before the members are destroyed, so the global is already null when kind goes away. The Ev_
// handlers are cleared there too, since the tests' lambdas refer to locals that no longer exist by
// then.
class ScreenLayout : public ::testing::Test {
protected:
    ScreenLayout() { dm_Kind = &kind; }
    ~ScreenLayout() override
    {
        dm_Kind = nullptr;
        Clear_Ev_Handlers(nullptr);
    }

    // One ZUKIND row: the named columns with their values, loaded as the current kind.
    void Load_Kind(const QString& columns, const QString& values)
    {
        // Both arguments go into the statement as they are, so values must be SQL literals in the
        // order of columns. The id is fixed at 70, so a second call in one test would insert
        // another row with the same id.
        env.Exec_Raw(u"insert into ZUKIND (KINDID, %1) values (70, %2)"_s.arg(columns, values));
        Open_Kind(70);
    }

    TDb_Env env;
    Tdm_Kind kind;
};

// Writes the numbers in the order of the columns, top before left, which is the reverse of QRect's
// x before y. The result serves both as an SQL value list and as a trace label.
QString Geometry_Values(const TStored_Geometry& g)
{
    return u"%1, %2, %3, %4"_s.arg(g.Top).arg(g.Left).arg(g.Width).arg(g.Height);
}

}  // namespace

TEST_F(ScreenLayout, AWindowTakesTheStoredPlacementNarrowedToItsParentWhenDocked)
{
    struct TCase {
        const char* what;
        TStored_Geometry stored;
        TAlign want_align;
        QRect want;  // the width and height, and the position for a free placement
    };
    // The docking is read from the pattern of the four numbers: a height alone means top, the same
    // with 99999 as top means bottom, a width alone means left, and all zeros fill the parent.
    // Docked across, the window gets 595, which is the parent's 600 less 5. The free case shows
    // the swapped order: top 10 and left 20 become the point (20, 10).
    const TCase cases[] = {
        {.what = "top", .stored = {0, 0, 0, 120}, .want_align = TAlign::alTop, .want = {0, 0, 595, 120}},
        {.what = "bottom", .stored = {99999, 0, 0, 120}, .want_align = TAlign::alBottom, .want = {0, 0, 595, 120}},
        {.what = "client", .stored = {0, 0, 0, 0}, .want_align = TAlign::alClient, .want = {0, 0, 595, 90}},
        {.what = "right, applied as left", .stored = {0, 0, 200, 0}, .want_align = TAlign::alLeft,
         .want = {0, 0, 200, 90}},
        {.what = "free", .stored = {10, 20, 300, 150}, .want_align = TAlign::alNone, .want = {20, 10, 300, 150}},
    };
    // Each case gets a row of its own; the id is used for the insert and then stepped on when the
    // kind is opened.
    int id = 80;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        env.Exec_Raw(
            u"insert into ZUKIND (KINDID, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT) values (%1, %2)"_s.arg(id).arg(
                Geometry_Values(c.stored)));
        Open_Kind(id++);
        QWidget parent;
        parent.resize(600, 400);
        // Qt::Window makes this a window in its own right although it has a parent. Its height of
        // 90 is expected to survive where none is stored, as in the client and left cases, while
        // the width of 50 always gives way.
        QWidget window(&parent, Qt::Window);
        window.resize(50, 90);
        Apply_Form_Geometry(&window);
        EXPECT_EQ(Align_Of(&window), c.want_align);
        EXPECT_EQ(window.size(), c.want.size());
        // For docked windows only the size is checked, so the zeros in their expected position
        // carry no meaning.
        if (c.want_align == TAlign::alNone) {
            EXPECT_EQ(window.pos(), c.want.topLeft());
        }
    }
}

TEST_F(ScreenLayout, APanelDockedToTheTopIsLaidOutAcrossItsParentAndTakesTheStoredColour)
{
    // The first four numbers dock the form to the top with height 120, 255 is its colour, and the
    // last four dock the add-data panel to the bottom with height 40.
    Load_Kind(u"FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, FORMCOLOR, ADDDATAPANELTOP, ADDDATAPANELLEFT, "
              u"ADDDATAPANELWIDTH, ADDDATAPANELHEIGHT"_s,
              u"0, 0, 0, 120, 255, 99999, 0, 0, 40"_s);
    QWidget parent;
    parent.resize(600, 400);
    TPanel panel(&parent);
    Apply_Form_Geometry(&panel);
    EXPECT_EQ(Align_Of(&panel), TAlign::alTop);
    // A child panel is laid out over the full 600, without the 5 taken off a docked window.
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 600, 120));
    // Red sits in the lowest byte of a stored colour, so 255 is pure red.
    EXPECT_EQ(panel.Color(), QColor(255, 0, 0));

    // No stored colour: the panel keeps its own.
    TPanel add_data(&parent);
    add_data.Set_Color(Qt::green);
    Apply_Add_Data_Panel_Geometry(&add_data);
    // The top edge is the parent's 400 less the stored 40.
    EXPECT_EQ(add_data.geometry(), QRect(0, 360, 600, 40));
    EXPECT_EQ(add_data.Color(), QColor(Qt::green));
}

TEST_F(ScreenLayout, APanelGridShowsAsManyRowsOfTheStoredHeightAsFit)
{
    // With a stored grid height of 400, panels of 60 fit six times and the remaining 40 is not
    // enough for a seventh. A stored panel height of 0 leaves both the row count and the panel
    // height as they were, even though 400 would hold more rows of 30.
    struct TCase {
        int grd_panel_height;
        int want_rows;
        int want_panel_height;
    };
    // The grid starts with 2 rows of 30.
    const TCase cases[] = {{.grd_panel_height = 60, .want_rows = 6, .want_panel_height = 60},
                           {.grd_panel_height = 0, .want_rows = 2, .want_panel_height = 30}};
    int id = 90;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.grd_panel_height);
        env.Exec_Raw(u"insert into ZUKIND (KINDID, GRIDTOP, GRIDLEFT, GRIDWIDTH, GRIDHEIGHT, GRD_PANEL_HEIGHT) "
                     u"values (%1, 10, 5, 300, 400, %2)"_s.arg(id)
                         .arg(c.grd_panel_height));
        Open_Kind(id++);
        QWidget parent;
        parent.resize(600, 500);
        // Declared after the parent on purpose: the call below makes the grid its child, and a
        // child on the stack must be destroyed first, or the parent would try to delete it.
        TDBCtrlGrid grid;
        grid.Set_RowCount(2);
        grid.Set_PanelHeight(30);
        Apply_Ctrl_Grid_Geometry(&grid, &parent);
        EXPECT_EQ(grid.parentWidget(), &parent);
        // This asks for the grid's own state, so it holds although the parent itself is never
        // shown.
        EXPECT_FALSE(grid.isHidden());
        // Left 5 and top 10 in QRect order, from GRIDTOP 10 and GRIDLEFT 5.
        EXPECT_EQ(grid.geometry(), QRect(5, 10, 300, 400));
        EXPECT_EQ(grid.RowCount(), c.want_rows);
        EXPECT_EQ(grid.PanelHeight(), c.want_panel_height);
        EXPECT_EQ(grid.Panel()->height(), c.want_panel_height);
    }
}

TEST_F(ScreenLayout, AGridTakesTheFontOfItsCodeWithZeroForCodesNotAboveZero)
{
    // The two fonts differ in size, 10 against 14, and in boldness, so each case can tell which
    // one the grid received.
    env.Write_File(u"fonts.txt"_s, "K0,Plain,Arial,0,1,96,1,-13,10,0000,\n"
                                   "K1,Big,Courier New,255,3,96,1,-20,14,1000,\n");
    Put_INI(u"General"_s, u"Font_File"_s, env.Path(u"fonts.txt"_s));
    struct TCase {
        int code;
        int want_size;
        bool want_bold;
    };
    // The code picks the font by position from zero, and a negative code falls back to the first
    // one.
    const TCase cases[] = {{.code = 0, .want_size = 10, .want_bold = false},
                           {.code = -1, .want_size = 10, .want_bold = false},
                           {.code = 1, .want_size = 14, .want_bold = true}};
    int id = 100;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.code);
        env.Exec_Raw(u"insert into ZUKIND (KINDID, GRIDTOP, GRIDLEFT, GRIDWIDTH, GRIDHEIGHT, CODECFONT, FORMCOLOR) "
                     u"values (%1, 0, 0, 0, 0, %2, 16711680)"_s.arg(id)
                         .arg(c.code));
        Open_Kind(id++);
        QWidget parent;
        parent.resize(400, 300);
        TDBGrid grid;
        Apply_Grid_Geometry(&grid, &parent);
        EXPECT_EQ(grid.parentWidget(), &parent);
        EXPECT_EQ(Align_Of(&grid), TAlign::alClient);
        EXPECT_EQ(grid.font().pointSize(), c.want_size);
        EXPECT_EQ(grid.font().bold(), c.want_bold);
        // 16711680 is 0xFF0000. The highest of the three bytes is blue, so the grid's background
        // turns blue.
        EXPECT_EQ(grid.palette().color(QPalette::Base), QColor(0, 0, 255));
    }

    // A code beyond the fonts read is an error; the grid is placed all the same.
    env.Exec_Raw(u"insert into ZUKIND (KINDID, GRIDTOP, GRIDLEFT, GRIDWIDTH, GRIDHEIGHT, CODECFONT) "
                 u"values (110, 0, 0, 0, 120, 2)"_s);
    // Only codes 0 and 1 have a font, so the 2 in this row finds none.
    Open_Kind(110);
    QWidget parent;
    TDBGrid grid;
    EXPECT_THROW(Apply_Grid_Geometry(&grid, &parent), EDrxError);
    // Docking to the top comes from the stored 0, 0, 0, 120, which shows that the placement is
    // done before the font lookup throws.
    EXPECT_EQ(Align_Of(&grid), TAlign::alTop);
}

TEST_F(ScreenLayout, AWidgetsPlacementIsStoredAsItsDockingPatternAndComesBack)
{
    struct TCase {
        TAlign align;
        QRect rect;
        TStored_Geometry want;
    };
    // What is stored for a docked widget depends on its side. Bottom writes the marker 99999 as
    // its top, right keeps only its width, and left is stored with the full parent height of 300.
    // The free case at x 7, y 9 is stored as top 9, left 7.
    const TCase cases[] = {
        {.align = TAlign::alBottom, .rect = {0, 0, 0, 120}, .want = {99999, 0, 0, 120}},
        {.align = TAlign::alRight, .rect = {0, 0, 200, 0}, .want = {0, 0, 200, 0}},
        {.align = TAlign::alLeft, .rect = {0, 0, 150, 0}, .want = {0, 0, 150, 300}},
        {.align = TAlign::alNone, .rect = {7, 9, 50, 20}, .want = {9, 7, 50, 20}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Geometry_Values(c.want).toStdString());
        QWidget parent;
        parent.resize(400, 300);
        QWidget ctrl(&parent);
        // The rectangle is set before docking because it supplies the thickness: the left case
        // keeps its width of 150 while its height of 0 grows to the parent's 300.
        ctrl.setGeometry(c.rect);
        Set_Align(&ctrl, c.align);
        EXPECT_EQ(Get_Ctrl_Geometry(&ctrl), c.want);
    }

    // A right-docked panel comes back docked to the left with its width.
    QWidget parent;
    parent.resize(400, 300);
    QWidget panel(&parent);
    // These are the same four numbers the right-docked case above is stored as.
    Apply_Stored_Geometry(&panel, {0, 0, 200, 0}, false);
    EXPECT_EQ(Align_Of(&panel), TAlign::alLeft);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 200, 300));
}

TEST_F(ScreenLayout, DesignModeHangsTheDesignersHandlersAndSwitchesAutomaticDragging)
{
    QObject engine;
    QList<QObject*> clicked, lookup_released;
    // Two separate lists are kept, because a lookup box reports through a different slot than the
    // other controls.
    Ev_YYY.Set(&engine, [&](QObject* sender, const QVariantList&) { clicked << sender; });
    Ev_MouseForDbLookup.Set(&engine, [&](QObject* sender, const QVariantList&) { lookup_released << sender; });

    QWidget window;
    TScrollBox* surface = Create_Design_ScrollBox(&window, false);
    // Controls have to be children of the content widget, not of the scroll box itself.
    QWidget* content = surface->Content();
    auto* label = new TLabel(u"Name"_s, content);
    auto* check = new TMyCheck(content);
    auto* masked = new TMyMaskEdit(content);
    auto* button = new TZU_PIC_BTN(content);
    auto* lookup = new TDBLookupComboBox(content);
    auto* panel = new TPanel(content);
    int panel_released = 0;
    // Hung before design mode is switched on, so that the test can see whether the control's own
    // handler is still called afterwards.
    Set_Widget_Event(panel, TWidget_Event::OnMouseUp, [&](QObject*) { ++panel_released; });
    // This edit and the plain line edit are the two controls that design mode must pass over.
    auto* hidden_edit = new TMyDbEdit(content);
    auto* plain_edit = new QLineEdit(content);

    Set_Ctrls_Design_Handlers(surface, true);
    for (QWidget* w : QList<QWidget*>{label, check, masked, button, lookup, panel}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(Drag_Kind_Of(w), TDrag_Kind::dkDock);
        EXPECT_EQ(Drag_Mode_Of(w), TDrag_Mode::dmAutomatic);
    }
    // The label, the check box and the panel get their click through the widget event table, while
    // the mask edit and the button have an OnClick member of their own. Both routes must end in
    // Ev_YYY, and the list is compared in the order of the calls.
    Fire_Widget_Event(label, TWidget_Event::OnClick);
    Fire_Widget_Event(check, TWidget_Event::OnClick);
    masked->OnClick(masked);
    button->OnClick(button);
    Fire_Widget_Event(panel, TWidget_Event::OnClick);
    EXPECT_EQ(clicked, (QList<QObject*>{label, check, masked, button, panel}));
    // The lookup box is hooked on mouse-up rather than on click, which is why it is missing from
    // the list above.
    Fire_Widget_Event(lookup, TWidget_Event::OnMouseUp);
    EXPECT_EQ(lookup_released, (QList<QObject*>{lookup}));
    Fire_Widget_Event(panel, TWidget_Event::OnMouseUp);
    // The panel's earlier mouse-up handler no longer runs; design mode has taken its place.
    EXPECT_EQ(panel_released, 0);
    EXPECT_FALSE(label->Auto_Size());
    for (QWidget* w : QList<QWidget*>{hidden_edit, plain_edit}) {
        // dkDrag and an empty click handler show that both edits were left alone, although they
        // lie on the same surface.
        EXPECT_EQ(Drag_Kind_Of(w), TDrag_Kind::dkDrag);
        EXPECT_FALSE(Widget_Event(w, TWidget_Event::OnClick));
    }

    // Leaving design mode stops automatic dragging and keeps the handlers.
    Set_Ctrls_Design_Handlers(surface, false);
    // Only the mode changes back. The drag kind stays dkDock, so the two must not be treated as
    // one setting.
    EXPECT_EQ(Drag_Mode_Of(label), TDrag_Mode::dmManual);
    EXPECT_EQ(Drag_Kind_Of(label), TDrag_Kind::dkDock);
    // Emptied so that the last check counts just the click fired after leaving design mode.
    clicked.clear();
    Fire_Widget_Event(label, TWidget_Event::OnClick);
    EXPECT_EQ(clicked, (QList<QObject*>{label}));
}

TEST_F(ScreenLayout, ADesignSurfaceFillsItsParentAsADockSiteWithTheHandlersOfItsKind)
{
    QObject engine;
    QList<QObject*> clicked;
    QStringList dock_overs;
    Ev_YYY.Set(&engine, [&](QObject* sender, const QVariantList&) { clicked << sender; });
    // The two slots write different words, so the list shows which kind of surface calls which
    // slot: the flag true leads to the grid one, false to the details one.
    Ev_DesignScrollBoxDockOver_Grid.Set(&engine, [&](QObject*, const QVariantList&) { dock_overs << u"grid"_s; });
    Ev_DesignScrollBoxDockOver_Detailes.Set(&engine,
                                            [&](QObject*, const QVariantList&) { dock_overs << u"details"_s; });

    QWidget parent;
    parent.resize(300, 200);
    auto* grid_surface = static_cast<TDesign_ScrollBox*>(Create_Design_ScrollBox(&parent, true));
    // Design_Scroll_Box follows the surface created last, so it moves on with the second call
    // below.
    EXPECT_EQ(Design_Scroll_Box.data(), grid_surface);
    auto* detail_surface = static_cast<TDesign_ScrollBox*>(Create_Design_ScrollBox(&parent, false));
    EXPECT_EQ(Design_Scroll_Box.data(), detail_surface);
    EXPECT_EQ(detail_surface->parentWidget(), &parent);
    EXPECT_EQ(Align_Of(detail_surface), TAlign::alClient);
    EXPECT_TRUE(Is_Dock_Site(detail_surface));
    // The older surface keeps its own handler even though the global now points to the newer one.
    grid_surface->OnDockOver(grid_surface, {});
    detail_surface->OnDockOver(detail_surface, {});
    EXPECT_EQ(dock_overs, (QStringList{u"grid"_s, u"details"_s}));
    Fire_Widget_Event(detail_surface, TWidget_Event::OnClick);
    EXPECT_EQ(clicked, (QList<QObject*>{detail_surface}));

    delete detail_surface;
    // Deleting the surface empties the global; it does not fall back to the grid surface, which is
    // still alive.
    EXPECT_EQ(Design_Scroll_Box.data(), nullptr);
}

TEST_F(ScreenLayout, TheGridDesignSetUpHooksTheGridOnceHoweverOftenItRuns)
{
    // For kind 71 the form is placed freely at 500 x 400, the grid fills its parent, and the
    // add-data panel docks to the bottom with height 80.
    env.Exec_Raw(u"insert into ZUKIND (KINDID, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, GRIDTOP, GRIDLEFT, GRIDWIDTH, "
                 u"GRIDHEIGHT, ADDDATAPANELTOP, ADDDATAPANELLEFT, ADDDATAPANELWIDTH, ADDDATAPANELHEIGHT) "
                 u"values (71, 5, 5, 500, 400, 0, 0, 0, 0, 99999, 0, 0, 80)"_s);
    QObject engine;
    QList<QObject*> double_clicked;
    QVariantList cell_clicks;
    Ev_YYY.Set(&engine, [&](QObject* sender, const QVariantList&) { double_clicked << sender; });
    // Streaming one list into another joins them, so a single click on column 3 leaves {3}, while
    // a handler connected twice would leave {3, 3}.
    Ev_DBGrid1CellClick.Set(&engine, [&](QObject*, const QVariantList& args) { cell_clicks << args; });

    QWidget window;
    TPanel add_data(&window);
    // The set-up gives the grid a new parent inside the window. Being declared last, it is
    // destroyed first and leaves that parent before the parent can delete it.
    TDBGrid grid;
    Setup_Design_Grid_Form(71, &window, &add_data, &grid);
    // The second run must not connect the grid's signals again; if it did, the double click below
    // would be recorded twice.
    Setup_Design_Grid_Form(71, &window, &add_data, &grid);
    EXPECT_TRUE(Is_Dock_Site(&window));
    EXPECT_EQ(window.size(), QSize(500, 400));
    // The grid lies on the scroll box's content widget, and the scroll box is two parents above
    // that. The cast gives null if something else is found there, which the assertion then stops
    // on.
    auto* surface =
        qobject_cast<TScrollBox*>(grid.parentWidget() ? grid.parentWidget()->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Content(), grid.parentWidget());
    EXPECT_EQ(Align_Of(&add_data), TAlign::alBottom);
    EXPECT_EQ(add_data.height(), 80);
    // The surface made last belongs to the add-data panel, so the grid's own surface had to be
    // reached through its parents.
    EXPECT_EQ(Design_Scroll_Box->parentWidget(), &add_data);

    emit grid.Dbl_Click();
    emit grid.Cell_Click(3);
    EXPECT_EQ(double_clicked, (QList<QObject*>{&grid}));
    EXPECT_EQ(cell_clicks, (QVariantList{3}));
}

TEST_F(ScreenLayout, ThePanelGridDesignSetUpPutsTheContainerOnASurfaceWithItsRowPanelOnTop)
{
    // For kind 73 the stored grid numbers dock the container to the top with height 300, and
    // GRD_PANEL_HEIGHT gives the row panel its 45.
    env.Exec_Raw(u"insert into ZUKIND (KINDID, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, GRIDTOP, GRIDLEFT, GRIDWIDTH, "
                 u"GRIDHEIGHT, GRD_PANEL_HEIGHT) values (73, 0, 0, 640, 480, 0, 0, 0, 300, 45)"_s);
    QObject engine;
    QList<QObject*> double_clicked;
    Ev_YYY.Set(&engine, [&](QObject* sender, const QVariantList&) { double_clicked << sender; });
    QWidget window;
    TPanel container;
    auto* row_panel = new TPanel(&container);
    // A second panel beside the row panel means the set-up has two to choose from; the checks
    // expect the first one created to be the row panel.
    new TPanel(&container);
    Setup_Design_Ctrl_Grid_Form(73, &window, &container);
    EXPECT_TRUE(Is_Dock_Site(&window));
    ASSERT_NE(Design_Scroll_Box, nullptr);
    EXPECT_EQ(Design_Scroll_Box->parentWidget(), &window);
    // The container arrived without a parent and is now on the surface, not directly on the
    // window.
    EXPECT_EQ(container.parentWidget(), Design_Scroll_Box->Content());
    EXPECT_EQ(Align_Of(&container), TAlign::alTop);
    EXPECT_EQ(container.height(), 300);
    EXPECT_EQ(Align_Of(row_panel), TAlign::alTop);
    // Measured against the contents rectangle, so that the expectation holds whatever frame the
    // container draws around itself.
    EXPECT_EQ(row_panel->geometry(),
              QRect(container.contentsRect().x(), container.contentsRect().y(), container.contentsRect().width(), 45));
    Fire_Widget_Event(&container, TWidget_Event::OnDblClick);
    EXPECT_EQ(double_clicked, (QList<QObject*>{&container}));
}

TEST_F(ScreenLayout, OnlyHiddenDataEditsGetTheEditClickHandler)
{
    QObject engine;
    QList<QObject*> clicked;
    // Edit clicks report through Ev_XXX, not through the Ev_YYY slot used by the design handlers.
    Ev_XXX.Set(&engine, [&](QObject* sender, const QVariantList&) { clicked << sender; });
    QWidget container;
    auto* hidden_edit = new TMyDbEdit(&container);
    // A plain data edit beside the other one: its click must leave no trace in the list.
    auto* data_edit = new TDBEdit(&container);
    Set_DbEdit_Click_Handlers(&container);
    Fire_Widget_Event(hidden_edit, TWidget_Event::OnClick);
    Fire_Widget_Event(data_edit, TWidget_Event::OnClick);
    EXPECT_EQ(clicked, (QList<QObject*>{hidden_edit}));
}

TEST_F(ScreenLayout, SettingUpAKindFormLoadsTheKindAndPutsGridAndPanelOnTheWindow)
{
    // For kind 72 the form fills its parent, the grid docks to the top with height 200, and the
    // add-data panel docks to the left with width 250.
    env.Exec_Raw(u"insert into ZUKIND (KINDID, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, GRIDTOP, GRIDLEFT, GRIDWIDTH, "
                 u"GRIDHEIGHT, ADDDATAPANELTOP, ADDDATAPANELLEFT, ADDDATAPANELWIDTH, ADDDATAPANELHEIGHT) "
                 u"values (72, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 250, 0)"_s);
    // FIELDID and GRIDP run in opposite directions in these two rows. Finding SECOND at the front
    // therefore rules out an order by FIELDID and agrees with one by GRIDP.
    env.Exec_Raw(u"insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, GRIDP) values (72, 2, 'SECOND', 1)"_s);
    env.Exec_Raw(u"insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, GRIDP) values (72, 1, 'FIRST', 2)"_s);
    QWidget parent;
    parent.resize(700, 500);
    QWidget window(&parent);
    // The panel and the grid start without a parent and are declared after the window that adopts
    // them, so they are destroyed before it.
    TPanel add_data;
    TDBGrid grid;
    Setup_Kind_Form(72, &window, &add_data, &grid);
    EXPECT_EQ(kind.QryKnFld.FieldByName(u"FIELDNAME"_s).AsString(), u"SECOND"_s);
    EXPECT_EQ(Align_Of(&window), TAlign::alClient);
    EXPECT_EQ(grid.parentWidget(), &window);
    EXPECT_EQ(Align_Of(&grid), TAlign::alTop);
    EXPECT_EQ(add_data.parentWidget(), &window);
    EXPECT_EQ(Align_Of(&add_data), TAlign::alLeft);
    EXPECT_EQ(add_data.width(), 250);

    // Without a kind module Open_Kind must throw an error instead of following the null pointer.
    // The fixture's destructor sets the same null again, which does no harm.
    dm_Kind = nullptr;
    EXPECT_THROW(Open_Kind(72), EDrxError);
}

TEST_F(ScreenLayout, ShowingAGridTripleEnablesTheThirdAndRaisesTheSecond)
{
    QWidget parent;
    auto* first = new QWidget(&parent);
    auto* second = new QWidget(&parent);
    auto* third = new QWidget(&parent);
    for (QWidget* w : {first, second, third}) w->hide();
    third->setEnabled(false);
    // Starts with the second widget at the very bottom, so that it can only end on top if the call
    // raises it.
    second->stackUnder(first);
    Show_Grid_Triple(first, second, third);
    for (QWidget* w : {first, second, third}) EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(third->isEnabled());
    // Qt keeps child widgets in stacking order, and raising one moves it to the end of the list.
    EXPECT_EQ(parent.children().last(), second);
}

// GoogleTest finds PrintTo by looking in the namespace of the argument's type, and these macros
// open the one QRect lives in, even if Qt is built with its own namespace. Without it a failed
// comparison would print raw bytes.
QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}
QT_END_NAMESPACE

// An entry container and its grid on a parent of 600 x 400: the container holds a control at
// (10, 10, 80 x 25) and a hidden one; empty, only the hidden ones.
TEST_F(ScreenLayout, AnEntryContainerIsShownOnlyWithControlsAndNeverOverItsGrid)
{
    // The defaults describe the ordinary case, a control at top 10 with height 25 in a container
    // that is shown, so a case names just what differs. A rectangle left out is all zeros.
    struct TCase {
        const char* name;
        TAlign container_align;
        QRect container_rect;
        TAlign grid_align;
        QRect grid_rect;
        bool empty = false;
        int ctrl_top = 10;
        int ctrl_height = 25;
        bool want_shown = true;
        QRect want_container;
        QRect want_grid;
        int want_ctrl_top = 10;
    };
    const QRect fills(0, 0, 600, 400);
    // A container that would cover the grid is docked to the bottom, as high as its control plus 4
    // above and below: 25 + 8 = 33, so it starts at 400 - 33 = 367 and the control moves to 4. The
    // grid shrinks only if it still reaches below that line: one ending at 300 stays, one of 400
    // is cut to 367. A control 900 high gets the container no more than 280 of the 400. Containers
    // that do not overlap the grid keep their place and the control its top of 10.
    const TCase cases[] = {
        {.name = "empty, filling the parent", .container_align = TAlign::alClient, .grid_align = TAlign::alClient,
         .empty = true, .want_shown = false, .want_grid = fills},
        {.name = "filling the parent over a filling grid", .container_align = TAlign::alClient,
         .grid_align = TAlign::alClient, .want_container = QRect(0, 367, 600, 33),
         .want_grid = QRect(0, 0, 600, 367), .want_ctrl_top = 4},
        {.name = "docked below the grid", .container_align = TAlign::alBottom, .container_rect = QRect(0, 0, 0, 40),
         .grid_align = TAlign::alClient, .want_container = QRect(0, 360, 600, 40),
         .want_grid = QRect(0, 0, 600, 360)},
        {.name = "placed freely over a freely placed grid", .container_align = TAlign::alNone,
         .container_rect = QRect(50, 50, 300, 200), .grid_align = TAlign::alNone,
         .grid_rect = QRect(0, 0, 600, 300), .want_container = QRect(0, 367, 600, 33),
         .want_grid = QRect(0, 0, 600, 300), .want_ctrl_top = 4},
        {.name = "placed freely over a grid it still covers when docked", .container_align = TAlign::alNone,
         .container_rect = QRect(50, 50, 300, 200), .grid_align = TAlign::alNone, .grid_rect = fills,
         .want_container = QRect(0, 367, 600, 33), .want_grid = QRect(0, 0, 600, 367), .want_ctrl_top = 4},
        {.name = "placed freely beside the grid", .container_align = TAlign::alNone,
         .container_rect = QRect(400, 0, 200, 400), .grid_align = TAlign::alNone,
         .grid_rect = QRect(0, 0, 400, 400), .want_container = QRect(400, 0, 200, 400),
         .want_grid = QRect(0, 0, 400, 400)},
        {.name = "controls taller than the parent", .container_align = TAlign::alClient,
         .grid_align = TAlign::alClient, .ctrl_height = 900, .want_container = QRect(0, 120, 600, 280),
         .want_grid = QRect(0, 0, 600, 120), .want_ctrl_top = 4},
        {.name = "a control low in a filling container", .container_align = TAlign::alClient,
         .grid_align = TAlign::alClient, .ctrl_top = 300, .want_container = QRect(0, 367, 600, 33),
         .want_grid = QRect(0, 0, 600, 367), .want_ctrl_top = 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(600, 400);
        auto* grid = new QWidget(&parent);
        // Created after the grid, so it lies above it wherever the two overlap.
        auto* container = new QWidget(&parent);
        grid->setGeometry(c.grid_rect);
        container->setGeometry(c.container_rect);
        Set_Align(grid, c.grid_align);
        Set_Align(container, c.container_align);
        auto* ctrl = new QWidget(container);
        ctrl->setGeometry(10, c.ctrl_top, 80, c.ctrl_height);
        // Together with the hidden widget added next, this leaves the container without any
        // control to show.
        if (c.empty) ctrl->hide();
        (new QWidget(container))->hide();
        // Showing the parent also shows children that were not hidden explicitly. The empty
        // container is therefore visible at first, and the call under test has to hide it.
        parent.show();

        Show_Entry_Container(container, grid);

        EXPECT_EQ(!container->isHidden(), c.want_shown);
        // Geometry is of interest only for a container on show; the empty case states no expected
        // rectangle for it.
        if (c.want_shown) {
            EXPECT_EQ(container->geometry(), c.want_container);
            EXPECT_EQ(ctrl->y(), c.want_ctrl_top);
        }
        // Checked in the empty case as well, where the grid must have the whole parent to itself.
        EXPECT_EQ(grid->geometry(), c.want_grid);
    }
}

namespace {

// Three code lines shown in a panel grid of two rows of 30, a data edit on the template panel.
class CtrlGrid : public ::testing::Test {
protected:
    // Unlike the fixture further down, this one opens the query and shows the grid itself, so a
    // test begins with "First" current in screen row 0. There are three records for two rows, so
    // reaching the last one forces a scroll.
    CtrlGrid()
    {
        Insert_Code_Line(901, 1, u"First"_s, u""_s);
        Insert_Code_Line(901, 2, u"Second"_s, u""_s);
        Insert_Code_Line(901, 3, u"Third"_s, u""_s);
        query.RequestLive = true;
        query.SQL.SetText(u"select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 901 order by LINEID"_s);
        grid.resize(200, 90);
        grid.Set_RowCount(2);
        grid.Set_PanelHeight(30);
        grid.Set_DataSource(&source);
        edit = new TDBEdit(grid.Panel());
        edit->Set_DataSource(&source);
        edit->Set_DataField(u"DESCRIPTION"_s);
        // Counts every change signal of the live edit, which lets a test prove that painting other
        // rows raises none.
        QObject::connect(edit, &TDBEdit::Changed, [this] { ++changes; });
        query.Open();
        grid.show();
    }

    // Members are destroyed from the last to the first: the grid goes before the source it shows,
    // the source before the query, and the query before the database environment.
    TDb_Env env;
    TDRXQVQuery query;
    TDataSource source{nullptr, &query};
    TDBCtrlGrid grid;
    TDBEdit* edit = nullptr;
    int changes = 0;
};

}  // namespace

TEST_F(CtrlGrid, TheLivePanelFollowsTheCurrentRowAndTheGridScrollsToKeepItInView)
{
    EXPECT_EQ(grid.Panel()->geometry(), grid.Panel_Rect(0));
    EXPECT_EQ(grid.Panel_Rect(1),
              QRect(grid.contentsRect().x(), grid.contentsRect().y() + 30, grid.contentsRect().width(), 30));
    // The second record still fits, so the live panel moves down one row and nothing scrolls.
    query.Next();
    EXPECT_EQ(grid.PanelIndex(), 1);
    EXPECT_EQ(grid.Panel()->geometry(), grid.Panel_Rect(1));
    EXPECT_EQ(edit->text(), u"Second"_s);
    // The third record has no row left on screen. The grid scrolls by one, and the panel stays in
    // screen row 1, now over record 3.
    query.Next();
    EXPECT_EQ(grid.Top_Row(), 1);
    EXPECT_EQ(grid.PanelIndex(), 1);
    query.First();
    EXPECT_EQ(grid.Top_Row(), 0);
    EXPECT_EQ(grid.PanelIndex(), 0);

    // A click on a painted row makes its record current.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.Panel_Rect(1).center());
    EXPECT_EQ(query.RecNo(), 2);
}

TEST_F(CtrlGrid, EveryVisibleRowIsPaintedWithItsOwnValuesWithoutTouchingTheCurrentRow)
{
    query.Next();  // "Second" is current, in screen row 1; "First" is painted in row 0
    // The edit is left unposted, because painting another row must neither post it nor cancel it.
    query.Edit();
    query.FieldByName(u"DESCRIPTION"_s).SetAsString(u"Second, edited"_s);
    // Read after the edit above, so that only signals raised by the paint can make a difference.
    const int changes_before = changes;
    struct TPainted {
        int index;
        int row;
        QString text;
        // Needed for comparing the whole vectors; all three fields must match.
        bool operator==(const TPainted&) const = default;
    };
    std::vector<TPainted> painted;
    // The text is read while the row is being painted, the only moment at which the live edit
    // stands in for another record. The list is not sorted afterwards, so the order from top to
    // bottom is checked too.
    grid.OnPaintPanel = [&](TDBCtrlGrid& g, int index, QPainter&) {
        painted.push_back({index, g.Painting_Row(), edit->text()});
    };
    grid.grab();
    // Row 1 shows the unposted text, not the "Second" that is stored.
    EXPECT_EQ(painted, (std::vector<TPainted>{{0, 0, u"First"_s}, {1, 1, u"Second, edited"_s}}));
    EXPECT_EQ(edit->text(), u"Second, edited"_s);
    EXPECT_EQ(changes, changes_before);
    EXPECT_EQ(query.State(), TDataSet_State::Edit);
    EXPECT_EQ(query.RecNo(), 2);
    // Outside a paint the painting row is -1.
    EXPECT_EQ(grid.Painting_Row(), -1);
}

namespace {

// Three rows shown in a panel grid of three rows of 30; the value column V differs per row.
class CtrlGridEdges : public ::testing::Test {
public:
    // Prepares the query and the grid without opening anything, as the tests still have to put
    // their own controls on the panel.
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
        // The template panel owns the edit, so clearing the panel's children also removes it.
        auto* hidden = new TMyDbEdit(grid.Panel());
        hidden->hide();
        hidden->Set_DataSource(source.get());
        hidden->Set_DataField(u"V"_s);
        hidden->Brother = visible;
        // Written through the caller's own Brother member. It is a QPointer, so it turns null by
        // itself when the hidden edit is deleted.
        visible_brother = hidden;
    }

    TDb_Env env;
    TDRXQVQuery query;
    // A test resets this pointer early to see how the grid copes; otherwise it is freed after the
    // grid and before the query.
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>(nullptr, &query);
    TDBCtrlGrid grid;
};

}  // namespace

// The controls a screen puts on a panel grid's template panel that take their value from their
// hidden partner must show each painted row's value, not the current row's.
TEST_F(CtrlGridEdges, PickersAndColourPanelsOnAPaintedRowShowThatRowsValue)
{
    // One row per kind of control: make builds it with its hidden partner, refresh fills the live
    // panel from the current row, and shown reads the value back as a double, so that one expected
    // list serves all three.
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
             // The colour is made from the whole part of V, so the colour of 45300 stands for
             // 45300.25. A colour from none of the three rows becomes -1.0 and shows up as a
             // mismatch.
             return c == To_QColor(45100) ? 45100.25 : c == To_QColor(45200) ? 45200.25 : c == To_QColor(45300) ? 45300.25 : -1.0;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is shared by all cases, so a control left over from the last one would
        // otherwise be painted along with the new one.
        for (QWidget* old : grid.Panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete old;
        QWidget* ctrl = c.make(*this);
        // Closing first makes the query start again from its first row with the new pair of
        // controls in place.
        query.Close();
        query.Open();
        c.refresh(grid.Panel());  // the current row (the first) shown live
        grid.show();
        std::vector<std::pair<int, double>> painted;
        grid.OnPaintPanel = [&](TDBCtrlGrid& g, int, QPainter&) {
            // The same control is read for each row, so three different values prove that it was
            // refilled between them.
            painted.emplace_back(g.Painting_Row(), c.shown(ctrl));
        };
        grid.grab();
        // Removed while ctrl and painted still exist, as later paints would call it with dangling
        // references.
        grid.OnPaintPanel = nullptr;
        std::sort(painted.begin(), painted.end());
        EXPECT_EQ(painted, (std::vector<std::pair<int, double>>{{0, 45100.25}, {1, 45200.25}, {2, 45300.25}}));
        // Painting used this very control for rows 1 and 2, so the first row's value must have
        // been put back.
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
    // Establishes that the rows are painted while the source exists; otherwise the check after the
    // reset would prove little.
    ASSERT_EQ(painted, (std::vector<int>{0, 1, 2}));

    // Frees the source alone. The query is still open with three records, which the grid must no
    // longer reach.
    source.reset();
    painted.clear();
    grid.grab();
    EXPECT_EQ(grid.DataSource(), nullptr);
    // The single -1 is the value Painting_Row has when no row of the dataset is being painted.
    EXPECT_EQ(painted, (std::vector<int>{-1})) << "only the template panel, bound to nothing";
}

TEST_F(CtrlGridEdges, AStaleValueIsNotPutBackOnTheLivePanelWhenARowGoesDuringAPaint)
{
    // Bound straight to its field with no hidden partner, so its text shows directly which record
    // the grid has loaded.
    auto* edit = new TDBEdit(grid.Panel());
    edit->Set_DataSource(source.get());
    edit->Set_DataField(u"DESCRIPTION"_s);
    query.Open();
    grid.show();
    bool deleted = false;
    grid.OnPaintPanel = [&](TDBCtrlGrid& g, int, QPainter&) {
        // Painting row 1 ("Second"); the current row ("First") goes.
        if (deleted || g.Painting_Row() != 1) return;
        // Set before the delete, so that a paint set off by the delete itself cannot remove
        // another record.
        deleted = true;
        query.Delete();
    };
    grid.grab();
    grid.OnPaintPanel = nullptr;
    // If row 1 had never been painted, nothing would have been deleted and the checks below would
    // not test the case.
    ASSERT_TRUE(deleted);
    ASSERT_EQ(query.FieldByName(u"DESCRIPTION"_s).AsString(), u"Second"_s);
    // "First" was on the live edit when the paint began. Its record is gone, so putting that text
    // back would show a row that no longer exists.
    EXPECT_EQ(edit->text(), u"Second"_s) << "the live edit shows the row now current, not the deleted one";
}
