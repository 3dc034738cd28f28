/*
 * Drives the screen designer on the demo database as a user would, by clicks, drags, keys and
 * dialog answers, then checks the window's buttons and flags and what reached ZUKNFLDDEF. Each
 * test runs on the DesignScreen fixture, which first loads the data and then points process-wide
 * globals (Dm_Values, dm_Kind, DM_TABLES, the design hooks, the UI port) at its own objects. Tests
 * either open the window through Open or let the table view, the tour or Open_Designer create it.
 * Modal dialogs block the call that opens them, so their TModal_Answer has to exist before that
 * call.
 */
#include "dictionary/designer/frm_design_screen.h"

#include "app/tour/designer_screen_windows.h"
#include "app/tour/window_registry.h"

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_view_tbl.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>
#include "dictionary/designer/frm_size_font.h"
#include "dictionary/engine/ev_handlers.h"
#include "foundation/config/ini_config.h"

using namespace Qt::StringLiterals;

namespace {

// Serves as TABLEID for the designer and as Tbl_Def_No for the table view. The same number is
// written out in several SQL texts and tour names below, so a change here has to be made there
// too.
constexpr int Customers = 1301;

// The designer on the demo Customers with the desktop's engine, handlers and design hooks.
class DesignScreen : public ::testing::Test {
protected:
    // The order counts: the demo rows must be in the database before the caches are reset and the
    // modules are built, and the table name can be read only after that.
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        // A failed ASSERT in SetUp makes gtest skip the test body, but TearDown still runs, so
        // TearDown has to cope with members that were not set yet.
        ASSERT_NE(Attach_Ctrl_Handlers(*engine), nullptr);
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        // The global only borrows the pointer. The fixture's unique_ptr owns the object, and
        // TearDown sets the global to null before the members are destroyed.
        Dm_Values = values.get();
        Install_Designer_Hooks();
        // Trimmed because the name is pasted into SQL texts and compared with the query text,
        // where padding from the column would make the comparison fail.
        table_name = Sql_Value(u"select TABLENAME from ZUTBLDEF where TABLEID = 1301"_s).toString().trimmed();
    }
    // The window goes first, while the modules and hooks it may use are still in place. The
    // globals are cleared next, since the objects they point at die with the fixture right after
    // this method.
    void TearDown() override
    {
        window.reset();
        Set_Designer_Factory(nullptr);
        Design_Hooks() = {};
        // Holds a port only if the test called Use_Port; otherwise the port in place was not
        // touched and nothing is put back.
        if (original_port) Set_Ui_Port(std::move(original_port));
        Dm_Values = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }
    // The SQL text decides how the window starts: a select brings it up in grid design, a text
    // such as 12345 leaves it waiting for BtDesign. The table id, the SQL and DM_TABLES are set
    // before show(), because the tests look at the starting state as soon as this returns.
    void Open(const QString& sql)
    {
        window = std::make_unique<TFrmDesignScreen>();
        // The window is passed as owner, so the module goes when window is reset; the fixture
        // keeps no pointer of its own to delete.
        DM_TABLES = new TDM_TABLES(window.get());
        window->TheTABLEID = Customers;
        window->Sql_text_for_design = sql;
        window->show();
        // Simulated keys and focus checks need an active window, and processEvents lets the
        // pending show and layout events run before a test reads positions.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    // Only the port replaced by the first call is kept. On a second call the replaced one is a
    // test port, which is dropped, so TearDown still puts back the port from before the test.
    void Use_Port(std::unique_ptr<TUi_Port> port)
    {
        auto before = Set_Ui_Port(std::move(port));
        if (!original_port) original_port = std::move(before);
    }
    // The details design's edit of a field.
    QWidget* Detail_Edit(const QString& field)
    {
        // A widget matches if it is a TDBEdit itself or if its Brother_Of is one. What is returned
        // is the visible widget, not the bound edit, because that is where the mouse has to press.
        // Gives null when no visible edit shows the field.
        for (QWidget* w : window->Pn2->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            auto* edit = qobject_cast<TDBEdit*>(w);
            if (!edit) edit = qobject_cast<TDBEdit*>(Brother_Of(w));
            if (edit && edit->DataField() == field) return w;
        }
        return nullptr;
    }
    void Click(TZU_PIC_BTN* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Declared first and so destroyed last: the engine, the modules and the window that are
    // declared below it go while the database environment still exists.
    TDb_Env env;
    // Collects the messages shown during a test, which lets the failing build below prove that its
    // error was reported.
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    std::unique_ptr<TFrmDesignScreen> window;
    std::unique_ptr<TUi_Port> original_port;
    QString table_name;
};

// Pins the starting state of grid design: both the way on to the details and the confirm are open,
// while BtDesign, which would start a design, is closed.
TEST_F(DesignScreen, AGridSqlStartsTheGridDesignAndTheModeButtonSwitchesToResize)
{
    Open(u"Select * From "_s + table_name);
    EXPECT_EQ(window->windowTitle(), "Design Screen");
    ASSERT_NE(window->Design_Grid(), nullptr);
    EXPECT_TRUE(window->Design_Grid()->isVisible());
    EXPECT_TRUE(window->BtDesignDetails->isEnabled());
    EXPECT_TRUE(window->BtConfirmGrIDDesign->isEnabled());
    EXPECT_FALSE(window->BtDesign->isEnabled());
    EXPECT_EQ(window->BtDragResize->text(), "Drag Mode");
    Click(window->BtDragResize);
    EXPECT_EQ(window->BtDragResize->text(), "Resize Mode");
    // These limits matter to the INI test further down, where steps of -8 and 200 lie outside what
    // an up-down can show.
    EXPECT_EQ(window->UD_V_Grid->maximum(), 100);
    EXPECT_EQ(window->UD_H_GRID->minimum(), 0);
}

TEST_F(DesignScreen, AShortSqlWaitsAndTheDbTableDesignReadsTheWholeTable)
{
    // This text is no select, so no query exists yet and BtDesign is the way to go on.
    Open(u"12345"_s);
    EXPECT_FALSE(window->BtDesignDetails->isEnabled());
    EXPECT_TRUE(window->BtDesign->isEnabled());
    EXPECT_EQ(window->Design_Query(), nullptr);
    Click(window->BtDesign);
    ASSERT_NE(window->Design_Query(), nullptr);
    // The query is built from the table id and not from the text given to Open: 12345 gives way to
    // a select over the whole table.
    EXPECT_EQ(window->Design_Query()->SQL.Text().trimmed(), u"Select * From "_s + table_name);
    EXPECT_TRUE(window->BtDesignDetails->isEnabled());
}

TEST_F(DesignScreen, ExitWithPendingChangesAsksAndCancelKeepsTheWindow)
{
    Open(u"Select * From "_s + table_name);
    QStringList asked;
    // The port notes each question in asked and answers it with the given value, so the test can
    // check both the wording and how often the user was asked.
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Cancel));
    // Raised by hand to test the exit question alone, without first making a real change through a
    // dialog.
    window->Model.Grid_changes = true;
    Click(window->ZU_PIC_BTN1);
    ASSERT_EQ(asked.size(), 1);
    // The wording depends on which flags are up. With Grid_changes alone it names the grid design;
    // with both flags it names grid and details, as the test with the OK answer shows.
    EXPECT_EQ(asked[0], "Changes Where Not Saved In Grid Design! Continue ?!");
    EXPECT_TRUE(window->isVisible());
}

// Follows one edit through the whole details design: width by dialog, place by drag, snapping by
// the align button, then the confirm that writes it all to the database.
TEST_F(DesignScreen, DetailsDesignedByDialogDragAndAlignAreStored)
{
    Open(u"Select * From "_s + table_name);
    Click(window->BtDesignDetails);
    EXPECT_TRUE(window->BtConfirmDetailsDesign->isEnabled());
    QWidget* name = Detail_Edit(u"NAME"_s);
    ASSERT_NE(name, nullptr);
    // The object name holds the key of the row to check: a name such as VAL_1302X2 stands for kind
    // 1302 and field 2. Taking the ids from it keeps the SQL below right for whichever edit was
    // found.
    const std::optional<TCtrl_Name> parts = Parse_Ctrl_Name(name->objectName());
    ASSERT_TRUE(parts.has_value()) << name->objectName().toStdString();

    {
        // The click below returns only after the dialog has closed, so the answer is prepared
        // first. Done() then proves that a dialog really came up, and the block ends the answer
        // before the drag starts.
        TModal_Answer answer([](QWidget& dialog) {
            dialog.findChild<QLineEdit*>(u"EdtWIDth"_s)->setText(u"150"_s);
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"BtOk"_s), Qt::LeftButton);
        });
        // Press and release at one point count as a click and open the size dialog; with a move in
        // between, the same button drags the control.
        QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(answer.Done());
    }
    EXPECT_EQ(name->width(), 150);
    EXPECT_TRUE(window->Model.Detailes_Changes);

    // Kept from before the drag, since both the mouse points and the expected place are worked out
    // from it.
    const QPoint start = name->pos();
    QTest::mousePress(name, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(name, QPoint(15, 5));
    // Mouse points are relative to the control, which may already have moved with the first step.
    // Taking off that shift keeps the pointer at start + 25: after a shift of 10 the local point
    // is 15. Pressed at 5 and released at 25, the control travels 20.
    QTest::mouseMove(name, QPoint(25 - (name->pos().x() - start.x()), 5));
    // Worked out again because the control has moved since: after a shift of 20 the local point is
    // 5, the spot where it was grabbed.
    QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(25 - (name->pos().x() - start.x()), 5));
    EXPECT_EQ(name->pos().x(), start.x() + 20);
    EXPECT_EQ(name->pos().y(), start.y());

    // The steps must be set before the align click, which snaps to the values in force at that
    // moment.
    window->UD_H_GRID->setValue(8);
    window->UD_V_Grid->setValue(8);
    Click(window->Bt_Allign);
    const int snapped = name->pos().x();
    EXPECT_EQ(snapped % 8, 0);
    EXPECT_EQ(name->pos().y() % 8, 0);
    // 150 is no multiple of 8 (18 * 8 = 144), so an unchanged width shows that aligning snaps the
    // place and not the size.
    EXPECT_EQ(name->width(), 150);

    // Confirming writes the live geometry to the field's row and lowers the change flag. The
    // window stays open and goes back to grid design, which the enabled grid confirm at the end
    // shows.
    Click(window->BtConfirmDetailsDesign);
    const QString row = u" from ZUKNFLDDEF where KINDID = %1 and FIELDID = %2"_s.arg(parts->Kind_Id).arg(parts->Field_Id);
    EXPECT_EQ(Sql_Value(u"select DATAWIDTH"_s + row).toInt(), 150);
    EXPECT_EQ(Sql_Value(u"select DATALEFT"_s + row).toInt(), snapped);
    EXPECT_FALSE(window->Model.Detailes_Changes);
    EXPECT_TRUE(window->BtConfirmGrIDDesign->isEnabled());
}

TEST_F(DesignScreen, ConfirmGridDesignStoresTitleAndWidthAndCloses)
{
    Open(u"Select * From "_s + table_name);
    TDBGrid* grid = window->Design_Grid();
    ASSERT_NE(grid, nullptr);
    // An unknown field gives a negative index; stopping here keeps it from reaching Title_Click
    // and setColumnWidth.
    const int column = grid->Column_Of_Field(u"NAME"_s);
    ASSERT_GE(column, 0);
    {
        TModal_Answer answer([](QWidget& dialog) {
            dialog.findChild<QLineEdit*>(u"edt_new_title"_s)->setText(u"Customer"_s);
            QTest::mouseClick(dialog.findChild<QWidget*>(u"btn_ok"_s), Qt::LeftButton);
        });
        // Emitting the signal stands for a click on the header without working out where the
        // header section lies. The title dialog runs inside this call.
        emit grid->Title_Click(column);
        ASSERT_TRUE(answer.Done());
    }
    // Changes the view only; the width reaches the database with the confirm below, which also
    // closes the window, unlike the confirm of the details.
    grid->setColumnWidth(column, 200);
    Click(window->BtConfirmGrIDDesign);
    EXPECT_FALSE(window->isVisible());
    // The grid's NAME column is stored under kind 1301, the table itself, while the details edit
    // of the same field belongs to kind 1302.
    const QString row = u" from ZUKNFLDDEF where KINDID = 1301 and FIELDNAME = 'NAME'"_s;
    EXPECT_EQ(Sql_Value(u"select FIELDDISPLAYLABEL"_s + row).toString(), "Customer");
    EXPECT_EQ(Sql_Value(u"select DATAWIDTH"_s + row).toInt(), 200);
}

// Reads the design data straight from hand-made controls, so the window is opened without a query
// and nothing is written to the database.
TEST_F(DesignScreen, TheStoreReadsBoundsCaptionDirectionAndStripsTheReportMark)
{
    Open(u"12345"_s);
    // Lives on the stack although the window is its parent. Locals go before the fixture's window,
    // and a dying Qt child leaves its parent, so it is not deleted twice.
    TZU_PIC_BTN button(window.get());
    button.setObjectName(u"BTN_12X5"_s);
    button.setText(u"X Orders"_s);
    button.setGeometry(3, 4, 50, 25);
    // Tag 2 makes this a report button, whose caption carries a leading "X " that must not be
    // stored: "X Orders" is read as "Orders".
    Set_Tag(&button, 2);
    std::optional<TCtrl_Design_Info> info = window->Get_Ctrl_Design_Info(&button);
    ASSERT_TRUE(info.has_value());
    // BTN_12X5 splits into the prefix BTN, kind 12 before the X and field 5 after it.
    EXPECT_EQ(info->Prefix, "BTN");
    EXPECT_EQ(info->Kind, 12);
    EXPECT_EQ(info->Field, 5);
    EXPECT_EQ(info->Top, 4);
    EXPECT_EQ(info->Left, 3);
    EXPECT_EQ(info->Width, 50);
    EXPECT_EQ(info->Label, "Orders");
    EXPECT_EQ(info->Font, -1);  // no font file: the default font
    // No direction was set on the button, so it counts as following its parent.
    EXPECT_EQ(info->Direction, TDesign_Direction::Parent);

    TDBEdit edit(window.get());
    edit.setObjectName(u"VAL_12X6"_s);
    edit.setLayoutDirection(Qt::RightToLeft);
    info = window->Get_Ctrl_Design_Info(&edit);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Direction, TDesign_Direction::Right_To_Left);
    EXPECT_EQ(info->Label, "");
    // A direction set explicitly is reported as such, even when it equals the one the control
    // would have taken from its parent.
    edit.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(window->Get_Ctrl_Design_Info(&edit)->Direction, TDesign_Direction::Left_To_Right);

    // The name has the right form, yet there is no result: the class of the control has to be one
    // the designer knows.
    QWidget plain(window.get());
    plain.setObjectName(u"VAL_12X7"_s);
    EXPECT_FALSE(window->Get_Ctrl_Design_Info(&plain).has_value());
}

TEST_F(DesignScreen, CtrlDOnTheTableViewOpensTheDesignerInGridDesignAndFreesItAfterConfirm)
{
    auto view = std::make_unique<TFrm_View_Tbl>();
    // The unique_ptr owns the view, so closing it must not delete it as well.
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    // Has to be set before show(), which builds the query for this table; the check of
    // Qry_was_built relies on that.
    view->Question.Tbl_Def_No = Customers;
    view->show();
    ASSERT_TRUE(view->Qry_was_built);
    TDBGrid* grid = view->DgMyGrID;
    ASSERT_NE(grid, nullptr);
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    Install_Designer_Factory();
    // Noted inside the handler because the designer no longer exists once keyClick returns; the
    // checks on it follow outside.
    bool in_grid_design = false;
    {
        TModal_Answer answer([&](QWidget& w) {
            auto* designer = qobject_cast<TFrmDesignScreen*>(&w);
            in_grid_design = designer && DM_TABLES && designer->BtConfirmGrIDDesign->isEnabled();
            if (designer) QTest::mouseClick(designer->BtConfirmGrIDDesign, Qt::LeftButton);
        });
        // Blocks until the designer has closed, since the key opens it modally and the handler
        // above ends it with the grid confirm.
        QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(answer.Done());
    }
    Set_Designer_Factory(nullptr);
    EXPECT_TRUE(in_grid_design);
    EXPECT_EQ(asked.size(), 1);
    // After the modal run both globals must be null again, or later code would use a freed window
    // or module.
    EXPECT_EQ(FrmDesignScreen, nullptr);
    EXPECT_EQ(DM_TABLES, nullptr);
}

TEST_F(DesignScreen, TheTourOpensTheThreeDesigns)
{
    Register_Designer_Screen_Windows();
    // The number picks the table, and the optional last part picks the design to start in; without
    // it no details or values design is asked for.
    for (const QString name : {u"designer:1301"_s, u"designer:1301:details"_s, u"designer:3208:values"_s}) {
        std::unique_ptr<QWidget> w = Make_Registered_Window(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        w->show();
        auto* designer = qobject_cast<TFrmDesignScreen*>(w.get());
        ASSERT_NE(designer, nullptr);
        EXPECT_NE(designer->Model.State(), TDesigner_State::Idle) << name.toStdString();
        EXPECT_NE(DM_TABLES, nullptr);
        // Freeing the window must take its module along and clear the global, so the next round
        // does not start on a dangling pointer.
        w.reset();
        EXPECT_EQ(DM_TABLES, nullptr);
    }
}

}  // namespace

namespace {

TEST_F(DesignScreen, TheValuesDesignShowsTheCodeTableGridWithTheLinesColumns)
{
    Register_Designer_Screen_Windows();
    std::unique_ptr<QWidget> w = Make_Registered_Window(u"designer:3208:values"_s);
    auto* designer = qobject_cast<TFrmDesignScreen*>(w.get());
    ASSERT_NE(designer, nullptr);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(designer->Model.Values_Design());
    TDBGrid* grid = designer->Design_Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(designer->Pn1->isAncestorOf(grid));
    EXPECT_GT(grid->width(), 0);
    EXPECT_GT(grid->height(), 0);
    QStringList shown;
    // Collects visible columns alone, so a field that exists in the grid but is hidden makes the
    // check below fail.
    for (const TGrid_Column& c : grid->Columns)
        if (c.Visible) shown << c.FieldName;
    for (const char* field : {"LINEID", "DESCRIPTION", "PLANT", "MASTER_DISPATCHER", "ZONE"})
        EXPECT_TRUE(shown.contains(QString::fromLatin1(field))) << field << " in " << shown.join(u',').toStdString();
    EXPECT_EQ(grid->Model().rowCount(), 3);
    // Nothing lies over the grid (the empty button panel of the lines does not cover it).
    const QPoint middle = designer->mapFromGlobal(grid->mapToGlobal(grid->rect().center()));
    QWidget* under = designer->childAt(middle);
    // childAt gives the innermost widget, which for a grid is usually its viewport. For that
    // reason a descendant of the grid counts as well as the grid itself.
    EXPECT_TRUE(under == grid || grid->isAncestorOf(under)) << (under ? under->objectName().toStdString() : "");
}

}  // namespace

namespace {

TEST_F(DesignScreen, AControlOfAnExtraPageIsDraggedAndStored)
{
    Open(u"Select * From "_s + table_name);
    Click(window->BtDesignDetails);
    ASSERT_GE(window->MyPage->Page_Count(), 1);
    TTabSheet* page = window->MyPage->Pages(0);
    EXPECT_EQ(page->objectName(), "TAB1303");
    // The page has to be the current one: controls on a page behind another are not visible, and
    // the search below skips them.
    window->MyPage->setCurrentWidget(page);
    QCoreApplication::processEvents();
    QWidget* edit = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisible() && w->objectName().startsWith(u"VAL_1303X4"_s, Qt::CaseInsensitive)) edit = w;
    ASSERT_NE(edit, nullptr);
    const QPoint start = edit->pos();
    // Same drag as in the details test: grabbed at 5, released 25 to the right of the old left
    // edge, a net move of 20.
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(edit, QPoint(15, 5));
    QTest::mouseMove(edit, QPoint(25 - (edit->pos().x() - start.x()), 5));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(25 - (edit->pos().x() - start.x()), 5));
    ASSERT_EQ(edit->pos().x(), start.x() + 20);
    // The control must still sit on its own page after the drop, not on another surface.
    EXPECT_TRUE(page->isAncestorOf(edit));
    EXPECT_TRUE(window->Model.Detailes_Changes);

    Click(window->BtConfirmDetailsDesign);
    EXPECT_EQ(Sql_Value(u"select DATALEFT from ZUKNFLDDEF where KINDID = 1303 and FIELDID = 4"_s).toInt(),
              start.x() + 20);
}

}  // namespace

namespace {

// What the designer stored is what the next table view of the Customers shows.
TEST_F(DesignScreen, ANewTableViewShowsTheStoredTitleWidthAndEditPlace)
{
    // Details come first and the grid second, because confirming the details returns to grid
    // design while confirming the grid closes the window.
    Open(u"Select * From "_s + table_name);
    Click(window->BtDesignDetails);
    QWidget* name = Detail_Edit(u"NAME"_s);
    ASSERT_NE(name, nullptr);
    {
        TModal_Answer answer([](QWidget& dialog) {
            dialog.findChild<QLineEdit*>(u"EdtWIDth"_s)->setText(u"150"_s);
            QTest::mouseClick(dialog.findChild<QPushButton*>(u"BtOk"_s), Qt::LeftButton);
        });
        QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(answer.Done());
    }
    // Moved directly instead of dragged; aligning and confirming work from where the control
    // stands.
    name->move(name->x() + 20, name->y());
    window->UD_H_GRID->setValue(8);
    window->UD_V_Grid->setValue(8);
    Click(window->Bt_Allign);
    // Read after aligning and before the confirm, so it is the place that gets stored and that the
    // new view must show.
    const QPoint snapped = name->pos();
    Click(window->BtConfirmDetailsDesign);

    TDBGrid* grid = window->Design_Grid();
    ASSERT_NE(grid, nullptr);
    const int column = grid->Column_Of_Field(u"NAME"_s);
    {
        TModal_Answer answer([](QWidget& dialog) {
            dialog.findChild<QLineEdit*>(u"edt_new_title"_s)->setText(u"Customer"_s);
            QTest::mouseClick(dialog.findChild<QWidget*>(u"btn_ok"_s), Qt::LeftButton);
        });
        emit grid->Title_Click(column);
        ASSERT_TRUE(answer.Done());
    }
    grid->setColumnWidth(column, 200);
    Click(window->BtConfirmGrIDDesign);
    // Designer and caches go before the view is made, so what the view shows comes from the
    // database and not from memory.
    window.reset();
    Reset_Code_Table_Caches();

    TFrm_View_Tbl view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.Question.Tbl_Def_No = Customers;
    view.show();
    QApplication::processEvents();
    ASSERT_TRUE(view.Qry_was_built && view.DgMyGrID);
    const int shown = view.DgMyGrID->Column_Of_Field(u"NAME"_s);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(view.DgMyGrID->Model().headerData(shown, Qt::Horizontal).toString(), u"Customer"_s);
    EXPECT_EQ(view.DgMyGrID->columnWidth(shown), 200);
    // The details are opened on request, so the edit can be looked up only after this call.
    view.Bt_Db_DetailsClick();
    auto* edit = view.Pn2->findChild<TMyMaskEdit*>(u"Val_1302X2"_s);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->width(), 150);
    EXPECT_EQ(edit->x(), snapped.x());
    view.Do_Exit();
}

}  // namespace

namespace {

// At its edges: change flags, one designer at a time, odd snap steps, a failing build.
// The grid dialog on the designed grid, ended with OK and changes, must raise Grid_changes so
// that Exit asks.
TEST_F(DesignScreen, GridDialogOnTheDesignGridRaisesGridChanges)
{
    Open(u"Select * From "_s + table_name);
    TDBGrid* grid = window->Design_Grid();
    ASSERT_NE(grid, nullptr);
    // Makes sure the flag is down at the start, so that its later value comes from the dialog.
    ASSERT_FALSE(window->Model.Grid_changes);
    bool local = false;
    {
        TModal_Answer answer([&](QWidget& w) {
            auto* dialog = qobject_cast<TFrmSizeFont*>(&w);
            // Inside a lambda a failed ASSERT leaves just the lambda; the test is marked as failed
            // but goes on after the signal.
            ASSERT_NE(dialog, nullptr);
            // The alignment of the grid decides whether its height can be edited. If not, OK is
            // pressed without this edit, and Local_changes still has to come out true.
            if (dialog->EdtHeight->isEnabled()) dialog->EdtHeight->setText(u"77"_s);
            dialog->BtOk->click();
            local = dialog->Local_changes;
        });
        emit grid->Cell_Click(0);
        ASSERT_TRUE(answer.Done());
    }
    EXPECT_TRUE(local);
    EXPECT_TRUE(window->Model.Grid_changes) << "OK with changes in the grid dialog raised no flag";
}

// Ctrl+D on the designer's own grid must not open a second designer that frees the module and
// clears FrmDesignScreen under the first.
TEST_F(DesignScreen, CtrlDOnTheDesignGridKeepsTheOpenDesignersModule)
{
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    Install_Designer_Factory();
    bool inner_opened = false;
    TDM_TABLES* module_before = nullptr;
    TDM_TABLES* module_after = nullptr;
    // A QPointer turns null when the window is freed, so the second handler can compare with it at
    // any time. The raw copy outer_raw is kept for the final comparison and not dereferenced.
    QPointer<TFrmDesignScreen> outer;
    TFrmDesignScreen* designer_after = nullptr;
    TFrmDesignScreen* outer_raw = nullptr;
    {
        // The first handler serves the designer opened below. The second serves a further modal
        // window, should one appear, and closes it so that the test fails instead of hanging.
        TModal_Answer answer({
            [&](QWidget& w) {
                outer = qobject_cast<TFrmDesignScreen*>(&w);
                if (!outer) return;
                outer_raw = outer.data();
                module_before = DM_TABLES;
                if (TDBGrid* g = outer->Design_Grid()) QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier);
                // Read straight after the key and before the outer window closes, since its
                // closing would clear both globals anyway.
                module_after = DM_TABLES;
                designer_after = FrmDesignScreen.data();
                QTest::mouseClick(outer->ZU_PIC_BTN1, Qt::LeftButton);
            },
            [&](QWidget& w) {
                auto* inner = qobject_cast<TFrmDesignScreen*>(&w);
                inner_opened = inner != nullptr && inner != outer;
                if (inner) QTest::mouseClick(inner->ZU_PIC_BTN1, Qt::LeftButton);
                else if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
            },
        });
        // Returns once the first handler has pressed the exit button, so the values it noted are
        // complete below.
        Open_Designer(Customers, 0, u"Select * From "_s + table_name);
    }
    EXPECT_FALSE(inner_opened) << "a second designer opened inside the first";
    EXPECT_NE(module_before, nullptr);
    EXPECT_EQ(module_after, module_before) << "DM_TABLES after the nested designer";
    EXPECT_EQ(designer_after, outer_raw) << "FrmDesignScreen after the nested designer";
}

// Exit with a pending change answered OK closes (and refreshes the kinds).
TEST_F(DesignScreen, ExitWithChangesAnsweredOkCloses)
{
    Open(u"Select * From "_s + table_name);
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Ok));
    window->Model.Detailes_Changes = true;
    window->Model.Grid_changes = true;
    Click(window->ZU_PIC_BTN1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Changes Where Not Saved In Grid and Detaile Design! Continue ?!");
    EXPECT_FALSE(window->isVisible());
}

// Snap steps from the INI that are no number, negative or beyond the up-downs move nothing
// wrongly and leave the window usable.
TEST_F(DesignScreen, IniStepsMissingOrOddLeaveControlsAndShowWhatSnaps)
{
    // A text that is no number and a value below the range both end up as step 0, which switches
    // snapping off for that direction.
    Put_INI(u"General"_s, u"Horizontal_Grid"_s, u"abc"_s);
    Put_INI(u"General"_s, u"Vertical_Grid"_s, u"-8"_s);
    Open(u"Select * From "_s + table_name);
    EXPECT_EQ(window->Horizontal_Grid, 0);
    EXPECT_EQ(window->Vertical_Grid, 0);  // below the up-down's range: no step
    Click(window->BtDesignDetails);
    QWidget* surface = nullptr;
    // Takes the first child of Pn2 that is a widget; children() may also hold layouts and other
    // objects that are not.
    for (QObject* o : window->Pn2->children())
        if ((surface = qobject_cast<QWidget*>(o))) break;
    ASSERT_NE(surface, nullptr);
    std::vector<QPoint> before;
    // The controls to check lie directly on the content of the scroll box; the inner parts of
    // compound controls are left out because they move with their owner.
    const QList<QWidget*> ctrls = qobject_cast<TScrollBox*>(surface)->Content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : ctrls) before.push_back(w->pos());
    Click(window->Bt_Allign);
    for (int i = 0; i < ctrls.size(); ++i) EXPECT_EQ(ctrls[i]->pos(), before[static_cast<size_t>(i)]);

    // A step above the up-downs' range: what the up-down shows is what snaps.
    Put_INI(u"General"_s, u"Horizontal_Grid"_s, u"200"_s);
    window.reset();
    Open(u"Select * From "_s + table_name);
    // Pins that the shown value and the step in use agree, not which number they settle on.
    EXPECT_EQ(window->UD_H_GRID->value(), window->Horizontal_Grid)
        << "up-down " << window->UD_H_GRID->value() << ", step " << window->Horizontal_Grid << ", label "
        << window->lb_H_Grid->Caption().toStdString();
}

// A details build that raises leaves the buttons following the state (a way back, no grid
// confirm while Pn1 is hidden).
TEST_F(DesignScreen, DetailsBuildThatRaisesLeavesTheButtonsOnTheState)
{
    Open(u"Select * From "_s + table_name);
    ASSERT_TRUE(window->BtDesignDetails->isEnabled());
    TDm_Values* keep = Dm_Values;
    // Taking the values module away makes the build fail on purpose. It is put back right after
    // the click, before anything else needs it.
    Dm_Values = nullptr;  // the build then raises
    Click(window->BtDesignDetails);
    Dm_Values = keep;
    EXPECT_FALSE(messages.lines.isEmpty());
    // The test leaves open in which state the failed build ends; it asks that the buttons match
    // that state, whichever it is.
    const bool details = window->Model.State() == TDesigner_State::Details_Design;
    EXPECT_EQ(window->BtCancelDesignUpdate->isVisible(), details)
        << "state " << static_cast<int>(window->Model.State());
    EXPECT_EQ(window->BtConfirmGrIDDesign->isEnabled(), !details);
}

// Confirming a grid design twice keeps a report button's caption without "X ".
TEST_F(DesignScreen, ReportButtonConfirmedTwiceStaysWithoutTheMark)
{
    Open(u"12345"_s);
    QWidget surface(window.get());
    auto* button = new TZU_PIC_BTN(&surface);
    button->setObjectName(u"BTN_1301X2"_s);
    Set_Tag(button, 2);
    // Round 0 stores "X Orders", and round 1 puts the mark in front of the stored text again. Had
    // the mark been stored, the second round would start from "X X Orders" and the final text
    // would not be "Orders".
    for (int round = 0; round < 2; ++round) {
        const QString stored = Sql_Value(u"select FIELDDISPLAYLABEL from ZUKNFLDDEF where KINDID = 1301 and FIELDID = 2"_s).toString();
        button->setText(u"X "_s + (round == 0 ? u"Orders"_s : stored));
        window->Save_Detail_Design(&surface);
    }
    EXPECT_EQ(Sql_Value(u"select FIELDDISPLAYLABEL from ZUKNFLDDEF where KINDID = 1301 and FIELDID = 2"_s).toString(),
              "Orders");
}

// Drag outside every surface: back where it was, no change raised.
TEST_F(DesignScreen, DragOutsideEverySurfaceReturnsTheControl)
{
    Open(u"Select * From "_s + table_name);
    Click(window->BtDesignDetails);
    QWidget* ctrl = nullptr;
    for (QWidget* w : window->Pn2->findChildren<TDBEdit*>())
        if (w->isVisible()) { ctrl = w; break; }
    ASSERT_NE(ctrl, nullptr);
    const QPoint start = ctrl->pos();
    // Lowered before the drag, so a raised flag afterwards could come from the drag alone.
    window->Model.Detailes_Changes = false;
    QTest::mousePress(ctrl, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(ctrl, QPoint(15, 5));
    // Into the button panel (no surface).
    const QPoint over_buttons = ctrl->mapFromGlobal(window->Pn_Buttons->mapToGlobal(QPoint(400, 50)));
    QTest::mouseMove(ctrl, over_buttons);
    QTest::mouseRelease(ctrl, Qt::LeftButton, {}, ctrl->mapFromGlobal(window->Pn_Buttons->mapToGlobal(QPoint(400, 50))));
    EXPECT_EQ(ctrl->pos(), start);
    EXPECT_FALSE(window->Model.Detailes_Changes);
}

}  // namespace
