// New and changed customers on the demo's Customers view (1301), with and without an embedded
// table panel in the customer's details, and with default values from the view's parameters:
// what is stored, the counter drawn and the row current afterwards.

#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_view_tbl.h"

#include "foundation/db/query.h"
#include "foundation/params/counters.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"

#include "tests/support/db_env.h"
#include "tests/support/demo_view_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/window_clicks.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the real table view window on the demo database by clicks, typing and handler calls, then
// compares the database with the row the window's own query holds. A screen object first changes
// the demo's dictionary rows, and only then is the window shown, so that it opens on the changed
// definitions. The case tables pair an action with the expected code, name, status and messages,
// and each case gets a screen of its own so that stored rows and counters do not carry over. The
// first test covers new and changed rows, the second what Details and Delete act on after an
// update.
enum class TEmbedded { None, Keyed, Keyless };
// New presses the button, New_Twice calls its handler directly, and Details_Of_Third_Row selects
// grid row 2, counted from 0, before pressing Details.
enum class TAction { New, New_Twice, Details_Of_Third_Row };

// An embedded table panel in the customer's details, over customer 100's orders: the demo's
// orders table (its grid kind keyed by plant and number) or a table whose grid kind has no key.
void Add_Embedded_Panel(const TDb_Env& env, TEmbedded embedded)
{
    if (embedded == TEmbedded::None) return;
    int table = 1304;
    if (embedded == TEmbedded::Keyless) {
        table = 1398;
        // The ids must agree across these rows: object type 98 links the table definition to its
        // input definition, and 1398 is at once the table, its select, the grid kind and that
        // kind's only field set. With IS_KEY 'F' on that one field, the grid has nothing to
        // identify a row by.
        env.Exec_Raw(
            u"INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, "
            "INPUT_TYPE_ID_D, TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP) "
            "VALUES (1398, 'ZU_ORDERS', 98, 'SQL TABLE', 0, 0, 0, 'ZU_ORDERS', 'Order numbers', 0);"
            "INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES "
            "(1398, 1, '', 'select COR_NUMBER from ZU_ORDERS where COR_CUST_CODE = [&0]');"
            "INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE, "
            "DATA_INPUT_DEF_CODE_G, DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION) "
            "VALUES (98, 1, 0, 0, 1398, 0, 'T', 'Order numbers');"
            "INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (1398, 'Order numbers');"
            "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, "
            "IS_KEY) VALUES (1398, 1, 'COR_NUMBER', 'Order', 1, 0, 1, 'F');"_s);
    }
    // The panel becomes field 9 of kind 1302, the kind of the details' own edits, and the chosen
    // table number goes into SELECTID. The fixed argument [100] gives the panel rows even while
    // the details hold a customer not stored yet, which the double click in the test needs.
    env.Exec_Raw(u"INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, "
                 "LOOKUP_SQL_1, DATACFONT, LABELCFONT, SELECTTOP, SELECTLEFT, SELECTHEIGHT, SELECTWIDTH, SELECTCFONT, "
                 "SELECTCLABELFONT, GRIDP, SELECTGRIDP, REPORTP, ENABLEHINT, HINT, HEBREW_ENABLED, IS_KEY) "
                 "VALUES (1302, 9, 'ORDERS', 'Orders', 1000, %1, '[100]', -1, -1, 210, 10, 150, 500, -1, -1, 9, 0, 0, "
                 "'F', '', '', 'F')"_s.arg(table));
}

// The demo's Customers view, one per case.
class TCustomers_Screen : public TDemo_View_Env {
public:
    explicit TCustomers_Screen(TEmbedded embedded, const QString& customers_sql = {})
    {
        Add_Embedded_Panel(env, embedded);
        // The statement lands inside a quoted SQL literal, so its own quotes must come doubled:
        // CUSTOMER = ''X'' is stored as CUSTOMER = 'X'. An empty text keeps the demo's statement.
        if (!customers_sql.isEmpty())
            env.Exec_Raw(u"update ZUVALUES set DATA = '%1' where TABLEID = 1301"_s.arg(customers_sql));
    }
    // Ends the window while the base class's environment and message capture still exist.
    ~TCustomers_Screen() { window.reset(); }

    // Table number and parameters are set before show, since the window builds its query from
    // them; events are then processed so that the caller can check Qry_was_built at once. The
    // reference is valid as long as this screen.
    TFrm_View_Tbl& Shown(const QVariantList& vars)
    {
        window = std::make_unique<TFrm_View_Tbl>();
        // The unique_ptr owns the window, so Qt must not delete it on close as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->Question.Tbl_Def_No = 1301;
        window->Question.Var_Arr = vars;
        window->show();
        QApplication::processEvents();
        return *window;
    }
    // Looks a control up by object name, such as Val_1302X2 for field 2 of kind 1302; null when
    // there is none of that type.
    template <typename T>
    T* Ctrl(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    // What the user was told, without the demo's missing font file.
    QStringList Messages() const
    {
        QStringList lines = messages.lines;
        lines.removeAll(u" No Font file !!"_s);
        return lines;
    }

    std::unique_ptr<TFrm_View_Tbl> window;
};

// Rows count from 0. A null grid fails the test here, but the assertion returns from this helper
// only and the caller goes on.
void Click_Row(TDBGrid* grid, int row)
{
    ASSERT_NE(grid, nullptr);
    Click_Through_Window(grid->viewport(), Row_Point(grid, row));
}

// A missing row gives an invalid value and so an empty string, which is how the delete check below
// sees that a customer is gone.
QString Customer_Name(int code)
{
    return Sql_Value(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1"_s.arg(code)).toString();
}

// Counts the whole table without the view's filter, so a row the view no longer lists still
// counts.
int Customer_Count()
{
    return Sql_Value(u"select count(*) from ZU_SUP_CUS"_s).toInt();
}

TEST(CustomerRowsDemo, NewAndChangedCustomersAreStoredAsShownAndStayCurrent)
{
    // The designated initialisers below must follow this order of members; a member left out takes
    // its default.
    struct Case {
        const char* name;
        TAction action;
        TEmbedded embedded = TEmbedded::None;
        QString default_field = {};  // FIELDID of kind 1302 given DEFAULT_VALUE "[&0]"
        QVariantList vars = {};
        QString customers_sql = {};  // the view's statement instead of the demo's
        QString typed = {};          // the name typed; empty: none
        int want_code = 0;           // the row stored and current afterwards; 0: none stored
        QString want_name = {};
        int want_status = 0;
        QStringList want_messages = {};
    };
    // Also serves further down to recognise the one case in which the details must not open.
    const QString cancelled = u"Table #1301: new row cancelled: 'x' is not a valid integer value"_s;
    // New rows expect code 301 because the demo's counter stands at 300. The text defaults are
    // cases with no typed name, so the stored name can only come from the parameter. In the case
    // with marks a second parameter is supplied on purpose: expanding [&1] again would store "A]b
    // second" instead of "A]b [&1]".
    const Case cases[] = {
        {.name = "new", .action = TAction::New, .typed = u"New Site Works"_s, .want_code = 301,
         .want_name = u"New Site Works"_s},
        {.name = "new, keyed panel", .action = TAction::New, .embedded = TEmbedded::Keyed,
         .typed = u"New Site Works"_s, .want_code = 301, .want_name = u"New Site Works"_s},
        {.name = "new, keyless panel", .action = TAction::New, .embedded = TEmbedded::Keyless,
         .typed = u"New Site Works"_s, .want_code = 301, .want_name = u"New Site Works"_s},
        // New again over a pending new row starts afresh: the pending row is not posted.
        {.name = "new twice", .action = TAction::New_Twice, .typed = u"New Site Works"_s, .want_code = 301,
         .want_name = u"New Site Works"_s},
        {.name = "third row", .action = TAction::Details_Of_Third_Row, .typed = u"Precast Two"_s, .want_code = 102,
         .want_name = u"Precast Two"_s},
        {.name = "third row, keyed panel", .action = TAction::Details_Of_Third_Row, .embedded = TEmbedded::Keyed,
         .typed = u"Precast Two"_s, .want_code = 102, .want_name = u"Precast Two"_s},
        {.name = "third row, keyless panel", .action = TAction::Details_Of_Third_Row,
         .embedded = TEmbedded::Keyless, .typed = u"Precast Two"_s, .want_code = 102, .want_name = u"Precast Two"_s},
        {.name = "default text", .action = TAction::New, .default_field = u"2"_s, .vars = {u"Acme Ltd"_s},
         .want_code = 301, .want_name = u"Acme Ltd"_s},
        {.name = "default text with a quote", .action = TAction::New, .default_field = u"2"_s,
         .vars = {u"O'Brien"_s}, .want_code = 301, .want_name = u"O'Brien"_s},
        // The value is the text: a "]" or a placeholder in it is not expanded again.
        {.name = "default text with marks", .action = TAction::New, .default_field = u"2"_s,
         .vars = {u"A]b [&1]"_s, u"second"_s}, .want_code = 301, .want_name = u"A]b [&1]"_s},
        {.name = "default integer", .action = TAction::New, .default_field = u"3"_s, .vars = {9},
         .typed = u"Blocked Works"_s, .want_code = 301, .want_name = u"Blocked Works"_s, .want_status = 9},
        // A default that does not convert cancels the new row, each time: nothing half made is posted.
        {.name = "default not an integer", .action = TAction::New, .default_field = u"3"_s, .vars = {u"x"_s},
         .want_messages = {cancelled, cancelled}},
        {.name = "empty view", .action = TAction::Details_Of_Third_Row,
         .customers_sql = u"select * from ZU_SUP_CUS where CUSTOMER = ''X''"_s, .typed = u"Ghost"_s,
         .want_messages = {u"Table #1301: no current row to update"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomers_Screen screen(c.embedded, c.customers_sql);
        // Written after the demo is set up and before the window opens, so the new row finds the
        // default.
        if (!c.default_field.isEmpty())
            screen.env.Exec_Raw(u"update ZUKNFLDDEF set DEFAULT_VALUE = '[&0]' where KINDID = 1302 and FIELDID = "_s +
                                c.default_field);
        const int customers = Customer_Count();
        TFrm_View_Tbl& w = screen.Shown(c.vars);
        ASSERT_TRUE(w.Qry_was_built && w.DgMyGrID);

        if (c.action == TAction::New) {
            QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
            // Only a cancelled new row leaves the details hidden here. Pressing again shows that
            // the refusal repeats, which gives the two equal messages that case expects.
            if (!w.pn_det->isVisible()) QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
        } else if (c.action == TAction::New_Twice) {
            // The handler is called directly so that the second New arrives while the first row's
            // details are still open. Both calls together may use up one number: the counter is
            // expected at 301, not 302.
            w.Bt_Db_NewClick();
            w.Bt_Db_NewClick();
        } else {
            // The case with its own statement lists no rows, so there is nothing to click and
            // Details is pressed without a selection.
            if (c.customers_sql.isEmpty()) Click_Row(w.DgMyGrID, 2);
            QTest::mouseClick(w.Bt_Db_Details, Qt::LeftButton);
        }
        const bool opened = w.pn_det->isVisible();
        // The empty view is not a refusal: its details do open, and only Update reports that there
        // is no row.
        const bool refused = c.want_messages == QStringList{cancelled, cancelled};
        EXPECT_EQ(opened, !refused);
        if (opened) {
            const bool new_mode = w.NewMode;
            // A QPointer turns null when its widget is destroyed, so the check after the double
            // click can tell whether the details were rebuilt.
            const QPointer<TMyMaskEdit> name_edit = screen.Ctrl<TMyMaskEdit>(u"Val_1302X2"_s);
            ASSERT_FALSE(name_edit.isNull());
            if (c.embedded != TEmbedded::None) {
                // A double click in the embedded grid is that grid's: the details stay as they are.
                auto* panel = w.Pn2->findChild<TPn_Tbl*>();
                ASSERT_NE(panel, nullptr);
                auto* orders = panel->findChild<TDBGrid*>();
                ASSERT_TRUE(orders && orders->model()->rowCount() > 0);
                Double_Click_Through_Window(orders->viewport(), Row_Point(orders, 0));
                EXPECT_EQ(w.NewMode, new_mode);
                EXPECT_FALSE(name_edit.isNull());
            }
            // With nothing to type, the edit keeps the default it was filled with.
            if (!c.typed.isEmpty()) Retype(name_edit, c.typed);
            QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
            // Nothing to update: the details stay open until cancelled.
            EXPECT_EQ(w.pn_det->isVisible(), c.want_code == 0);
            if (w.pn_det->isVisible()) QTest::mouseClick(w.Bt_Det_Cancel, Qt::LeftButton);
        }

        EXPECT_EQ(screen.Messages(), c.want_messages);
        const bool stored_new = c.action != TAction::Details_Of_Third_Row && c.want_code != 0;
        EXPECT_EQ(Customer_Count(), customers + (stored_new ? 1 : 0));
        // The counter moves only with a stored row: 301 after one, still 300 after a refusal, a
        // cancel or a change to an existing customer.
        EXPECT_EQ(Get_Counter(0, 11), stored_new ? 301 : 300);
        EXPECT_EQ(w.MyQry->State(), TDataSet_State::Browse);
        EXPECT_FALSE(w.NewMode);
        // The neighbours of the third row keep their names, so an update that hit the wrong row
        // would show here.
        EXPECT_EQ(Customer_Name(100), u"Demo Builders"_s);
        EXPECT_EQ(Customer_Name(101), u"Demo Paving"_s);
        if (c.want_code == 0) {
            // Demo codes end at 300, so a row above that would be a half-made customer left
            // behind.
            EXPECT_FALSE(Sql_Value(u"select 1 from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE > 300"_s).isValid());
            continue;
        }
        EXPECT_EQ(Customer_Name(c.want_code), c.want_name);
        // A null status reads as 0 through toInt, so cases that set no status pass with either.
        EXPECT_EQ(
            Sql_Value(u"select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1"_s.arg(c.want_code))
                .toInt(),
            c.want_status);
        EXPECT_TRUE(w.Pn1->isVisible());
        // Asks the window's own query rather than the database: the stored row must also be the
        // one it stands on.
        EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), c.want_code);
        EXPECT_EQ(w.MyQry->FieldByName(u"NAME"_s).AsString().trimmed(), c.want_name);
    }
}

// The updated row stays current for what the user does next: Details shows it again, Delete
// deletes it; on the last row and on a view that no longer lists the row.
TEST(CustomerRowsDemo, TheUpdatedRowIsTheOneTheNextActionTakes)
{
    struct Case {
        const char* name;
        QString customers_sql = {};
        QString typed;
        bool listed_after;  // the view still lists the renamed row
    };
    // The second view lists only names starting with Demo, so the new name Elsewhere takes the row
    // out of its own list.
    const Case cases[] = {
        {.name = "last row", .typed = u"Last Works"_s, .listed_after = true},
        {.name = "renamed out of a narrowed view",
         .customers_sql = u"select * from ZU_SUP_CUS where CUSTOMER = ''T'' and NAME like ''Demo%''"_s,
         .typed = u"Elsewhere"_s, .listed_after = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomers_Screen screen(TEmbedded::None, c.customers_sql);
        TFrm_View_Tbl& w = screen.Shown({});
        ASSERT_TRUE(w.Qry_was_built && w.DgMyGrID);
        // The last row has no successor to move to, which makes it the edge case for finding the
        // current row again after a refresh.
        Click_Row(w.DgMyGrID, w.DgMyGrID->model()->rowCount() - 1);
        const int code = w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger();
        const int rows = w.MyQry->RecordCount();
        QTest::mouseClick(w.Bt_Db_Details, Qt::LeftButton);
        Retype(screen.Ctrl<TMyMaskEdit>(u"Val_1302X2"_s), c.typed);
        QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
        ASSERT_FALSE(w.pn_det->isVisible());
        EXPECT_EQ(Customer_Name(code), c.typed);
        EXPECT_EQ(w.MyQry->RecordCount(), c.listed_after ? rows : rows - 1);
        // When the renamed row has left the view this is some other customer; its code is read
        // here and not assumed.
        const int current = w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger();
        if (c.listed_after) EXPECT_EQ(current, code);
        // Details show the current row; Delete deletes it and only it.
        const QString current_name = Customer_Name(current);
        QTest::mouseClick(w.Bt_Db_Details, Qt::LeftButton);
        // The expected name comes from the database by the current code, so a details panel still
        // showing the renamed row would fail in the narrowed view.
        EXPECT_EQ(screen.Ctrl<TMyMaskEdit>(u"Val_1302X2"_s)->text().trimmed(), current_name);
        QTest::mouseClick(w.Bt_Det_Cancel, Qt::LeftButton);
        const int customers = Customer_Count();
        {
            // The answer must be in place before the click, because the question box runs its own
            // event loop and the click does not return until it is closed.
            TModal_Answer yes(Click_Button(QMessageBox::Yes));
            QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
            EXPECT_TRUE(yes.Done());
        }
        // One row fewer, and the current code without a name, together show that the delete took
        // that row and no other.
        EXPECT_EQ(Customer_Count(), customers - 1);
        EXPECT_EQ(Customer_Name(current), QString());
        // Leaving the view is not being deleted: the renamed customer must still be in the table.
        if (!c.listed_after) EXPECT_EQ(Customer_Name(code), c.typed);
        EXPECT_TRUE(screen.Messages().isEmpty()) << screen.Messages().join(u" / "_s).toStdString();
    }
}

}  // namespace
