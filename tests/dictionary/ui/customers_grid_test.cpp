/*
 * Drives the demo's customer grid as a user would and checks what is shown, painted, sorted and
 * asked. The fixture loads the demo data, sets the globals dm_Kind and Dm_Values, and only then
 * builds the window, from which it picks out the grid, its query and its data source. Tests then
 * click or type through the window and read the grid's model, its painted pixels or the query.
 * TearDown takes the window down before it clears the globals.
 */
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "app/tour/dictionary_windows.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/window_clicks.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The demo's status lines: 0 Active (white), 1 Credit watch (a light yellow).
const QColor Active_Colour(255, 255, 255);
// As a colour number with red in the lowest byte this is 255 + 255 * 256 + 128 * 65536 = 8454143.
const QColor Credit_Watch_Colour(0xFF, 0xFF, 0x80);

// The tour window of the demo Customers: their grid built by the table view's builder over
// definition 1301, with the detail panel of the current row below it, on the demo database with
// the desktop's engine and control handlers.
class CustomersGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        // The code table caches outlive a test, so they are emptied after the data is loaded and
        // again in TearDown; stale lines could otherwise give wrong status names or colours.
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        ASSERT_NE(Attach_Ctrl_Handlers(*engine), nullptr);
        // Both globals merely point at members of this fixture. They are set before the window is
        // built and cleared before those members are destroyed.
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();

        window = Make_Customers_Grid_Window();
        // The test folder has no font file; the grid's set-up says so.
        messages.lines.clear();
        window->show();
        // Key presses and focus need an active window, and the pending events must run so that
        // cells have their final place before a test clicks or grabs them.
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        grid = window->findChild<TDBGrid*>(u"DBGrid1"_s);
        ASSERT_NE(grid, nullptr);
        qry = window->findChild<TDRXQVQuery*>();
        source = window->findChild<TDataSource*>();
        ASSERT_TRUE(qry && source);
    }
    void TearDown() override
    {
        // The window goes first, while the engine, the globals and the database are still there
        // for its controls and query.
        window.reset();
        Set_Designer_Factory(nullptr);
        if (original_port) Set_Ui_Port(std::move(original_port));
        Dm_Values = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    int Column(const QString& field) const { return grid->Column_Of_Field(field); }
    QStringList Texts(const QString& field) const
    {
        QStringList texts;
        // Reads the model row by row, so the result follows the grid's current sort order.
        for (int r = 0; r < grid->Model().rowCount(); ++r) texts << grid->Model().Cell_Text(r, Column(field));
        return texts;
    }
    QString Title(const QString& field) const
    {
        return grid->Model().headerData(Column(field), Qt::Horizontal).toString();
    }
    // The colour painted in the middle-left of a cell, as the grid shows it.
    QColor Painted(int row, const QString& field) const
    {
        // The grab and visualRect share the viewport's coordinates. The sample is taken two pixels
        // in from the left, clear of the cell's border.
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->Model().index(row, Column(field)));
        return shot.pixelColor(cell.left() + 2, cell.center().y());
    }
    void Click_Title(const QString& field)
    {
        QHeaderView* header = grid->horizontalHeader();
        const int column = Column(field);
        // Five pixels inside the section: right at its edge a header takes the press as the start
        // of a resize and not as a click for sorting.
        Click_Through_Window(header->viewport(),
                             QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void Click_Row(int row)
    {
        const QRect cell = grid->visualRect(grid->Model().index(row, Column(u"NAME"_s)));
        Click_Through_Window(grid->viewport(), cell.center());
    }
    void Use_Port(std::unique_ptr<TUi_Port> port)
    {
        auto before = Set_Ui_Port(std::move(port));
        // Keeps just the first port that was replaced, so TearDown can restore the original even
        // after several calls.
        if (!original_port) original_port = std::move(before);
    }

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    std::unique_ptr<QWidget> window;
    // These three belong to the window and are not valid once TearDown has reset it.
    TDBGrid* grid = nullptr;
    TDRXQVQuery* qry = nullptr;
    TDataSource* source = nullptr;
    std::unique_ptr<TUi_Port> original_port;
};

}  // namespace

TEST_F(CustomersGrid, ShowsTheThreeCustomersWithTheirStatusesInTheirLinesColour)
{
    EXPECT_EQ(Texts(u"SUPPLIER_CUSTOMER_CODE"_s), (QStringList{u"100"_s, u"101"_s, u"102"_s}));
    EXPECT_EQ(Texts(u"SELECT_CUSTOMERS_STATUS"_s), (QStringList{u"Active"_s, u"Credit watch"_s, u"Active"_s}));
    EXPECT_EQ(Title(u"SELECT_CUSTOMERS_STATUS"_s), u"Status name"_s);

    // Row 0 is selected; rows 1 and 2 show their status line's colour in both status cells, and
    // the name cell keeps the grid's own.
    for (const QString& field : {u"CUSTOMERS_STATUS"_s, u"SELECT_CUSTOMERS_STATUS"_s}) {
        EXPECT_EQ(Painted(1, field), Credit_Watch_Colour) << field.toStdString();
        EXPECT_EQ(Painted(2, field), Active_Colour) << field.toStdString();
    }
    // The colour rule is meant for the status cells; customer 101's name must not turn yellow
    // along with them.
    EXPECT_NE(Painted(1, u"NAME"_s), Credit_Watch_Colour);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(CustomersGrid, TitleClicksSortByNameUpThenDown)
{
    // The first click sorts upwards and adds "/\" to the title, the second sorts downwards and
    // adds "\/".
    Click_Title(u"NAME"_s);
    EXPECT_EQ(Texts(u"NAME"_s), (QStringList{u"Demo Builders"_s, u"Demo Paving"_s, u"Demo Precast"_s}));
    EXPECT_TRUE(Title(u"NAME"_s).endsWith(u"/\\"_s)) << Title(u"NAME"_s).toStdString();
    EXPECT_TRUE(qry->SQL.Text().contains(u"NAME"_s));

    Click_Title(u"NAME"_s);
    EXPECT_EQ(Texts(u"NAME"_s), (QStringList{u"Demo Precast"_s, u"Demo Paving"_s, u"Demo Builders"_s}));
    EXPECT_TRUE(Title(u"NAME"_s).endsWith(u"\\/"_s)) << Title(u"NAME"_s).toStdString();
    // The statuses and their descriptions follow their rows.
    EXPECT_EQ(Texts(u"SELECT_CUSTOMERS_STATUS"_s), (QStringList{u"Active"_s, u"Credit watch"_s, u"Active"_s}));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(CustomersGrid, TheDetailPanelOfTheChosenRowShowsItsNameAndTheBalancesPage)
{
    auto* detail = window->findChild<TPanel*>(u"Pn2"_s);
    auto* pages = window->findChild<TPageControl*>(u"MyPage"_s);
    ASSERT_TRUE(detail && pages);

    Click_Row(1);
    // The panel is built for the query's current row, so the click must have moved it to customer
    // 101 first.
    ASSERT_EQ(qry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), 101);
    Build_Detail_Panel(qry, source, detail, 1301, pages);

    // Control names are put together from a prefix, the kind and the field id: kind 1302, field 2,
    // which is the name.
    auto* name = detail->findChild<TMyMaskEdit*>(u"Val_1302X2"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Demo Paving"_s);
    EXPECT_TRUE(name->isVisible());
    ASSERT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), u"Balances"_s);
    EXPECT_TRUE(pages->isVisible());
    // The grid stays above the panel.
    EXPECT_TRUE(grid->isVisible());
    // Both points are turned into window coordinates, since the two widgets may have different
    // parents; the grid's lower edge may touch the panel's top but not pass it.
    EXPECT_LE(grid->mapTo(window.get(), QPoint(0, grid->height())).y(), detail->mapTo(window.get(), QPoint()).y());
}

TEST_F(CustomersGrid, CtrlDAsksAndOnNoOpensNothing)
{
    QStringList asked;
    // Answers every question with No and notes its text in asked.
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::No));
    std::vector<TDesign_Request> opened;
    // Records each request in place of opening a designer; TearDown removes the factory, which
    // refers to a local of this test.
    Set_Designer_Factory([&](const TDesign_Request& r) { opened.push_back(r); });

    // The shortcut is handled by the grid, so the grid gets the focus before the key is sent.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);

    ASSERT_EQ(asked.size(), 1);
    // The question names the definition and carries the query's current SQL, so it is compared
    // with the live text and not with a fixed string.
    EXPECT_EQ(asked.first(), u"Start Design for Table:1301 Sql Text:"_s + qry->SQL.Text());
    EXPECT_TRUE(opened.empty());
}
