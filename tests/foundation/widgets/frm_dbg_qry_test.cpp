/*
 * Tests a debug window that shows a query's rows in a grid. The layout, clock and title-click
 * tests build the window directly and read its panels, header and grid model. The last test goes
 * through Debug_Show_Query with real boxes, and a prepared list of answers works each modal window
 * in turn. The UI port, the two hooks and Debug_Mode are shared by the whole process, so the
 * fixture resets them after each test.
 */
#include "foundation/widgets/frm_dbg_qry.h"

#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/clock.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/format_settings.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/debug_query_window.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/message_box.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/recording_ui_port.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The section position is already in viewport coordinates, and the click goes to the viewport
// because a header view is a scroll area that takes its mouse events there. A column starting at x
// 100 and 60 wide is clicked at x 130.
void Click_Title(TDBGrid& grid, int column)
{
    QHeaderView* header = grid.horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The hooks and globals an end-to-end run installs, put back whatever the test did.
class DebugQueryWindow : public ::testing::Test {
protected:
    void TearDown() override
    {
        Set_Ui_Port(nullptr);
        Set_Message_Box_Hook({});
        Set_Debug_Query_Window_Hook({});
        // The trace test sets this to 0, which would otherwise carry over into the tests that
        // follow it.
        Debug_Mode = -1;
    }
};

}  // namespace

TEST_F(DebugQueryWindow, HasTheBaseFormsStatusPanelsAndAGridAboveTheBottomPanel)
{
    TFrm_Dbg_Qry window;
    EXPECT_EQ(window.windowTitle(), u"Debug_Qry"_s);
    ASSERT_EQ(window.StatusBar1->Panel_Count(), 4);
    const int widths[] = {130, 56, 40, 50};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(window.StatusBar1->Panel_Width(i), widths[i]) << i;
    window.show();
    // Positions and sizes are settled once the window has been shown, so the geometry checks below
    // have to come after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.Panel1->geometry(), window.rect());
    EXPECT_EQ(window.Panel2->height(), 40);
    // QRect::bottom() is y + height - 1, hence the + 1: a panel at y 400 and 40 high has its
    // bottom at 439, and the status bar starts at 440.
    EXPECT_EQ(window.Panel2->geometry().bottom() + 1, window.StatusBar1->y());
    EXPECT_EQ(window.Panel3->width(), 317);
    EXPECT_EQ(window.Panel3->geometry().right(), window.Panel2->contentsRect().right());
    EXPECT_EQ(window.Panel2->Color(), QColor(228, 228, 228));
    EXPECT_EQ(window.Panel3->Color(), QColor(228, 228, 228));
    EXPECT_EQ(window.DBGrid1->parentWidget(), window.Panel1);
    EXPECT_EQ(window.DBGrid1->geometry().bottom() + 1, window.Panel2->y());
    EXPECT_EQ(window.DBGrid1->width(), window.Panel2->width());
    EXPECT_EQ(window.DBGrid1->DataSource(), window.DS);
    EXPECT_EQ(window.DBGrid1->font().pixelSize(), 13);
    EXPECT_EQ(window.DBGrid1->horizontalHeader()->font().pixelSize(), 13);
    EXPECT_EQ(window.Timer1->interval(), 6000);
    EXPECT_TRUE(window.Timer1->isActive());
}

TEST_F(DebugQueryWindow, ShowsHoursAndMinutesWhereTheBaseFormShowsTheFullTime)
{
    Reset_Format_Settings();
    // Nothing is handed this clock, yet the forms take their time from it. Declared first, it is
    // destroyed last and outlives both of them.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 12, 14, 30, 5));
    Tform1 form;
    TFrm_Dbg_Qry window;
    form.FormActivate();
    window.show();  // not activated: no window manager here
    EXPECT_EQ(form.StatusBar1->Panel_Text(2), u"14:30:05"_s);
    EXPECT_EQ(window.StatusBar1->Panel_Text(1), u"12/03/2025"_s);
    EXPECT_EQ(window.StatusBar1->Panel_Text(2), u"14:30"_s);
    // A panel too narrow for its text in this font grows to it.
    const QFontMetrics metrics(window.StatusBar1->font());
    // Two bounds hold together: the panel is wider than its text, and not narrower than the 56 it
    // has in the layout test. A small font leaves 56, a large one widens it.
    EXPECT_GT(window.StatusBar1->Panel_Width(1), metrics.horizontalAdvance(u"12/03/2025"_s));
    EXPECT_GE(window.StatusBar1->Panel_Width(1), 56);
    EXPECT_GT(window.StatusBar1->Panel_Width(2), metrics.horizontalAdvance(u"14:30"_s));
    EXPECT_GE(window.StatusBar1->Panel_Width(2), 40);

    // 14:30:05 becomes 14:31:05. The timer's slot is called by hand instead of waiting out its
    // 6000 ms interval.
    clock.Advance_Secs(60);
    window.Timer1Timer();
    EXPECT_EQ(window.StatusBar1->Panel_Text(2), u"14:31"_s);
}

TEST_F(DebugQueryWindow, ATitleClickShowsTheFieldNameOfItsColumnAndNothingWithoutAField)
{
    TDb_Env env;
    TDRXQVQuery q;
    q.SQL.SetText(u"select 7 as CODE, 'x' as B_NAME"_s);
    q.Open();
    TFrm_Dbg_Qry window;
    window.DS->Set_DataSet(&q);
    // The grid shows every field, titled by its label.
    ASSERT_EQ(window.DBGrid1->Columns.size(), 2u);
    EXPECT_EQ(window.DBGrid1->Model().headerData(1, Qt::Horizontal).toString(), u"B_NAME"_s);
    EXPECT_EQ(window.DBGrid1->Model().Cell_Text(0, 0), u"7"_s);

    // Column titles and field names differ on purpose. The click has to show the field's own name,
    // so "Code of the line" gives CODE and the lower-case b_name gives B_NAME. GONE matches no
    // field of the query and the last column names none, so neither shows anything.
    window.DBGrid1->Columns = {{.FieldName = u"CODE"_s, .Title_Caption = u"Code of the line"_s},
                               {.FieldName = u"b_name"_s, .Title_Caption = QString()},
                               {.FieldName = u"GONE"_s, .Title_Caption = QString()},
                               {.FieldName = QString(), .Title_Caption = u"Blank"_s}};
    window.DBGrid1->Apply_Columns();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList shown;
    Set_Ui_Port(std::make_unique<TRecording_Ui_Port>(shown));
    struct {
        int column;
        QStringList want;
    } cases[] = {
        {.column = 0, .want = {u"CODE"_s}},
        {.column = 1, .want = {u"B_NAME"_s}},
        {.column = 2, .want = {}},
        {.column = 3, .want = {}},
    };
    for (const auto& c : cases) {
        shown.clear();
        Click_Title(*window.DBGrid1, c.column);
        EXPECT_EQ(shown, c.want) << c.column;
    }
}

TEST_F(DebugQueryWindow, TheQueryTraceOpensTheDemoRowsAndPutsTheDebugModeBackOnClosing)
{
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    Install_Widget_Message_Box();
    Install_Desktop_Ui_Port();
    Install_Debug_Query_Window();
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_BR_PL"_s);
    q.Open();
    Debug_Mode = 0;

    QString trace;
    QString title_box;
    int rows = 0;
    // 99 is neither the 0 set above nor the -1 expected inside, so a step that did not run cannot
    // pass for a right value.
    int mode_inside = 99;
    int rec_after_down = 0;
    QString name_after_down;
    // Has to stand before Debug_Show_Query, which blocks in modal loops until these steps end
    // them. They run in order: the box with the query text, the window, then the box with the
    // field name. That last box is opened by the title click inside the second step, so the third
    // runs while the second is still under way.
    TModal_Answer answer({
        Read_Text(trace, Click_Button(QMessageBox::Ok)),
        [&](QWidget& w) {
            const auto close = qScopeGuard([&] { w.close(); });  // whatever fails, the modal loop ends
            auto* window = qobject_cast<TFrm_Dbg_Qry*>(&w);
            ASSERT_NE(window, nullptr);
            rows = window->DBGrid1->Model().rowCount();
            mode_inside = Debug_Mode;
            // Moving down in the grid moves the dataset itself, which is why the record number and
            // the name are read from q and not from the grid.
            QTest::keyClick(window->DBGrid1, Qt::Key_Down);
            rec_after_down = q.RecNo();
            name_after_down = q.FieldByName(u"B_P_NAME"_s).AsString();
            Click_Title(*window->DBGrid1, window->DBGrid1->Column_Of_Field(u"B_P_NAME"_s));
        },
        Read_Text(title_box, Click_Button(QMessageBox::Ok)),
    });
    Debug_Show_Query(q);

    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(trace, u"DB#0:select * from ZU_BR_PL"_s);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(mode_inside, -1);
    EXPECT_EQ(rec_after_down, 2);
    EXPECT_EQ(name_after_down, u"South plant"_s);
    EXPECT_EQ(title_box, u"B_P_NAME"_s);
    // The window ran with -1, so finding 0 here shows that the earlier mode was put back.
    EXPECT_EQ(Debug_Mode, 0);
}
