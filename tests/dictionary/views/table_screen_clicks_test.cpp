// The demo's table screens as the window tour opens them, clicked through their windows as the
// platform delivers a user's click: the click on a grid row reaches the grid, its row becomes
// current, and a double click and the Details button open that row's details (or say that the
// table has none).

#include "app/tour/dictionary_windows.h"
#include "app/tour/view_windows.h"
#include "app/tour/window_registry.h"

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_view_tbl.h"
#include "foundation/db/query.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/demo_view_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/window_clicks.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The grid a case clicks, the field that keys its rows and how its window shows details.
struct TScreen {
    TDBGrid* grid = nullptr;
    QString key = {};
    TFrm_View_Tbl* view = nullptr;  // whose Details open the row; null: the grid has no Details
    std::function<QString(TFrm_View_Tbl&)> details_key = {};
    QString no_details = {};  // the message of Details on a table without details
};

QString Key_Of_Row(TDRXQVQuery& rows, const QString& key, int row)
{
    rows.SetRecNo(row + 1);
    const QString value = rows.FieldByName(key).AsString().trimmed();
    rows.First();
    return value;
}

QString Current_Key(const TScreen& s)
{
    return s.grid->DataSource()->DataSet()->FieldByName(s.key).AsString().trimmed();
}

bool Shown(const QWidget* w)
{
    return w && w->isVisible();
}

// What the user was told, without the demo's missing font file.
QStringList Told(QStringList lines)
{
    lines.removeAll(u" No Font file !!"_s);
    return lines;
}

// The checks of one screen; messages holds what the user is told.
void Check_Row_Clicks(const TScreen& s, QStringList& messages)
{
    ASSERT_NE(s.grid, nullptr);
    TDRXQVQuery& rows = *s.grid->DataSource()->DataSet();
    ASSERT_GT(rows.RecordCount(), 0);
    const int row = std::min(3, rows.RecordCount()) - 1;
    const QString want = Key_Of_Row(rows, s.key, row);
    ASSERT_FALSE(want.isEmpty());
    QWidget* viewport = s.grid->viewport();
    const QPoint at = Row_Point(s.grid, row);

    EXPECT_EQ(Widget_Under(viewport, at), viewport)
        << "under row " << row + 1 << ": " << Widget_Under(viewport, at)->objectName().toStdString();
    Click_Through_Window(viewport, at);
    EXPECT_EQ(Current_Key(s), want);

    if (!s.view) {
        // A grid without Details of its own takes the keys typed next and keeps its row.
        EXPECT_EQ(QApplication::focusWidget(), s.grid);
        Double_Click_Through_Window(viewport, at);
        EXPECT_EQ(Current_Key(s), want);
        return;
    }
    TFrm_View_Tbl& w = *s.view;
    QPushButton* details = Shown(w.Bt_Db_Details) ? w.Bt_Db_Details
                           : Shown(w.Bt_Sql_Details) ? w.Bt_Sql_Details
                                                     : w.Bt_Tran_Details;
    ASSERT_TRUE(Shown(details));
    for (const char* how : {"double click", "Details"}) {
        SCOPED_TRACE(how);
        messages.clear();
        if (std::string_view(how) == "Details") Click_Through_Window(details);
        else Double_Click_Through_Window(viewport, at);
        if (!s.no_details.isEmpty()) {
            EXPECT_EQ(Told(messages), QStringList{s.no_details});
            // The grid and its buttons stay as they were.
            EXPECT_TRUE(Shown(s.grid));
            EXPECT_TRUE(Shown(details));
            EXPECT_TRUE(Shown(w.BtExit));
            EXPECT_FALSE(Shown(w.pn_det));
            EXPECT_EQ(Current_Key(s), want);
            continue;
        }
        ASSERT_TRUE(Shown(w.pn_det));
        EXPECT_EQ(s.details_key(w), want);
        EXPECT_EQ(Told(messages), QStringList());
        // Leaves by Cancel after the double click, by Update (nothing changed) after Details.
        const bool update = std::string_view(how) == "Details";
        Click_Through_Window(update ? w.Bt_Det_Confirm : w.Bt_Det_Cancel);
        ASSERT_FALSE(Shown(w.pn_det));
        EXPECT_EQ(Current_Key(s), want);
        EXPECT_EQ(Told(messages), QStringList());
        // Back on the grid, nothing lies over its rows.
        EXPECT_EQ(Widget_Under(viewport, at), viewport)
            << (update ? "after Update: " : "after Cancel: ") << Widget_Under(viewport, at)->objectName().toStdString();
    }
}

QString Customer_Code_Shown(TFrm_View_Tbl& w)
{
    auto* edit = w.Pn2->findChild<QLineEdit*>(Ctrl_Name(u"VAL_"_s, 1302, 1));
    return edit ? edit->text().trimmed() : u"(no code edit)"_s;
}

QString Line_Number_Shown(TFrm_View_Tbl& w)
{
    if (!w.InfolistLd || w.InfolistLd->Count() == 0) return u"(no line entry)"_s;
    TInfo_Panel_Ctrls* ctrls = Panel_Ctrls_Of(*w.InfolistLd->Object(0));
    return ctrls && ctrls->ME ? ctrls->ME->text().trimmed() : u"(no line edit)"_s;
}

TScreen View_Screen(QWidget& window, const QString& key)
{
    auto* view = qobject_cast<TFrm_View_Tbl*>(&window);
    if (!view) return {};
    return {.grid = view->DgMyGrID, .key = key, .view = view};
}

class TableScreenClicks : public TDemo_View_Env, public ::testing::Test {
protected:
    TableScreenClicks()
    {
        Register_Dictionary_View_Windows();
        Register_Dictionary_Windows();
    }
    // The tour's window, shown and exposed.
    std::unique_ptr<QWidget> Open(const QString& name)
    {
        std::unique_ptr<QWidget> window = Make_Registered_Window(name);
        if (!window) return window;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    void Add_Customer_Orders_Panel()
    {
        QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/customer_orders_panel.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        env.Exec_Raw(QString::fromUtf8(f.readAll()));
    }
};

TEST_F(TableScreenClicks, AClickOnARowReachesTheGridAndItsDetailsShowThatRow)
{
    enum class TOpen { Window, Sub_Table_Of_Window };
    struct TCase {
        const char* name;
        QString window;  // the tour's name
        std::function<TScreen(QWidget&)> screen;
        TOpen open = TOpen::Window;
        bool orders_panel = false;  // the customer's orders embedded in the details
    };
    // A table view's grid keyed by the field; its details show the key, or it has none.
    const auto view = [](const QString& key, std::function<QString(TFrm_View_Tbl&)> details_key,
                         const QString& no_details = {}) {
        return [=](QWidget& w) {
            TScreen s = View_Screen(w, key);
            s.details_key = details_key;
            s.no_details = no_details;
            return s;
        };
    };
    const TCase cases[] = {
        {.name = "customers (a database table)",
         .window = u"view:1301"_s,
         .screen = view(u"SUPPLIER_CUSTOMER_CODE"_s, Customer_Code_Shown)},
        {.name = "dispatcher destinations (a code table)",
         .window = u"view:3208"_s,
         .screen = view(u"LINEID"_s, Line_Number_Shown)},
        {.name = "order export (an SQL table without details)",
         .window = u"view:1102:1:1003"_s,
         .screen = view(u"COR_NUMBER"_s, {}, u"Table #1102 (Order export) has no details to show"_s)},
        {.name = "the customer's orders, opened by the Orders button",
         .window = u"view:1301"_s,
         .screen = view(u"COR_NUMBER"_s, {}, u"Table #1304 (Orders of the customer) has no details to show"_s),
         .open = TOpen::Sub_Table_Of_Window},
        {.name = "the orders embedded in the customer's details",
         .window = u"view:1301:details"_s,
         .screen =
             [](QWidget& w) {
                 auto* view = qobject_cast<TFrm_View_Tbl*>(&w);
                 auto* panel = view ? view->Pn2->findChild<TPn_Tbl*>() : nullptr;
                 return TScreen{.grid = panel ? panel->findChild<TDBGrid*>() : nullptr, .key = u"COR_NUMBER"_s};
             },
         .orders_panel = true},
        {.name = "the customers' grid over their detail panel",
         .window = u"grid:1301"_s,
         .screen =
             [](QWidget& w) {
                 return TScreen{.grid = w.findChild<TDBGrid*>(u"DBGrid1"_s), .key = u"SUPPLIER_CUSTOMER_CODE"_s};
             }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(u"delete from ZUKNFLDDEF where KINDID = 1302 and FIELDID = 9"_s);
        if (c.orders_panel) Add_Customer_Orders_Panel();
        std::unique_ptr<QWidget> window = Open(c.window);
        ASSERT_NE(window, nullptr);

        if (c.open == TOpen::Window) {
            Check_Row_Clicks(c.screen(*window), messages.lines);
            continue;
        }
        auto* customers = qobject_cast<TFrm_View_Tbl*>(window.get());
        ASSERT_NE(customers, nullptr);
        auto* orders_button = customers->Pn3->findChild<QPushButton*>(u"BTN_1301X9"_s);
        ASSERT_TRUE(Shown(orders_button));
        EXPECT_EQ(Widget_Under(orders_button), orders_button);
        bool checked = false;
        TModal_Answer answer([&](QWidget& orders) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&orders));
            Check_Row_Clicks(c.screen(orders), messages.lines);
            checked = true;
            orders.close();
        });
        Click_Through_Window(orders_button);
        EXPECT_TRUE(checked);
    }
}

}  // namespace
