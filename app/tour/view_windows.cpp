/*
 * Registers the dictionary's table views, record windows and parameter dialogs, opened on fixed
 * rows of the demo database. Simple makers set a window's public fields and return it unshown, to
 * be built by its show. Makers that need a certain row or open details show the window themselves,
 * check that it was built, move the query and then press the details button. Owned turns windows
 * that would delete themselves into ones held by a unique_ptr, and missing demo data ends in an
 * exception that names it.
 */
#include "app/tour/view_windows.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/views/frm_exec_sql.h"
#include "dictionary/views/frm_get_batch_params.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "dictionary/views/frm_data.h"
#include "dictionary/views/frm_sort_group_entry_obj.h"
#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/open_trailer_data.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/std_controls.h"
#include "app/tour/window_registry.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Order_Export = 1102;
constexpr int Destinations_Table = 3208;
constexpr int Counter_Statement = 1401;
constexpr int Choice_Operation = 902;
// The demo Customers (table definition 1301, object type 12, branch 0) and their customer 100.
constexpr int Customers_Table = 1301;
constexpr int Customer_Object_Type = 12;
constexpr int Customer_100 = 100;

// A window that releases itself on close, owned by the tour instead.
std::unique_ptr<QWidget> Owned(QWidget* window)
{
    // Catches an opener that returned no window, before the pointer is used.
    if (!window) throw EDrxError(u"The window was not opened"_s);
    // Left on, the window would be deleted by its close and a second time by the unique_ptr.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<QWidget>(window);
}

std::unique_ptr<QWidget> Make_Order_Export_Params()
{
    // Serves only to fetch the definition's statement; the dialog gets the text, and the query is
    // gone when the maker returns.
    TDRXQVQuery sql;
    if (!Set_Tbl_Sql_To_Qry(Order_Export, sql)) throw EDrxError(u"Definition 1102 has no SQL"_s);
    auto dialog = std::make_unique<TFrm_Get_Tbl_Params>();
    dialog->TblDEfId = Order_Export;
    dialog->SqlText = sql.SQL.Text();
    return dialog;
}

std::unique_ptr<QWidget> Make_Counter_Statement()
{
    auto dialog = std::make_unique<Tfrm_Exec_Sql>();
    // The tour owns the window.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->Tbl_Def_No = Counter_Statement;
    // The list holds one value, 1, for the statement to run with.
    dialog->Var_Arr = {1};
    dialog->Visible_Sql = true;
    dialog->lb_Sql_Descriptiom->Set_Caption(u"Count a demo run"_s);
    return dialog;
}

std::unique_ptr<QWidget> Make_Choice_Params()
{
    TDRXQVQuery oper;
    oper.SQL.SetText(u"select BATCH_PARAM from ZU_BATCH_OPER where ID = :ID"_s);
    oper.ParamByName(u"ID"_s).SetAsInteger(Choice_Operation);
    oper.Open();
    // An empty result means the demo's operation was never loaded. It is reported here, before
    // BATCH_PARAM is read from a row that does not exist.
    if (oper.Eof()) throw EDrxError(u"Batch operation 902 is missing"_s);
    auto dialog = std::make_unique<TFrm_Get_Batch_Params>();
    dialog->BatchId = Choice_Operation;
    dialog->Batch_Param = oper.FieldByName(u"BATCH_PARAM"_s).AsString();
    return dialog;
}

std::unique_ptr<QWidget> Make_Customer_Record_Types()
{
    auto* window = new TFRM_DATA();
    window->Obj_TYPE = Customer_Object_Type;
    window->Obj_BRANCH = 0;
    window->Obj_number = Customer_100;
    window->Tbl_View_ID = Customers_Table;
    return Owned(window);
}

// Record type 1 "Contact" (one record, kind 1311) and 2 "Visits" (kinds 1312 and 1313).
std::unique_ptr<QWidget> Make_Customer_Contact()
{
    // Contact has one kind, so 0 stands in the place of the second, and the last argument is "T".
    return Owned(Open_Trailer_Data(0, Customer_100, Customer_Object_Type, 1, 1311, 0, Customers_Table, u"T"_s));
}

std::unique_ptr<QWidget> Make_Customer_Visits()
{
    // Visits passes both its kinds, 1313 ahead of 1312, and "F" where Contact has "T".
    return Owned(Open_Trailer_Data(0, Customer_100, Customer_Object_Type, 2, 1313, 1312, Customers_Table, u"F"_s));
}

std::unique_ptr<QWidget> Make_Customer_Sort_Groups()
{
    auto* window = new TFRM_SORT_GROUP_ENTRY_OBJ();
    window->OBJ_TYPE = Customer_Object_Type;
    window->Obj_BRANCH = 0;
    window->Obj_Number = Customer_100;
    return Owned(window);
}

// A table view of the demo, built by its show.
std::unique_ptr<QWidget> Make_Table_View(int table, const QVariant& received = {})
{
    auto* window = new TFrm_View_Tbl();
    window->Question.Tbl_Def_No = table;
    // An invalid QVariant, the default, means that no values were received. Definition 1102 is
    // given the list 1, 1003.
    window->Received_Var_Array = received;
    return Owned(window);
}

// The Customers view with a customer's details open (0: the first customer's).
std::unique_ptr<QWidget> Make_Customers_Details(int customer = 0)
{
    std::unique_ptr<QWidget> owned = Make_Table_View(Customers_Table);
    // Make_Table_View creates nothing but TFrm_View_Tbl, which is what makes this cast valid.
    auto* window = static_cast<TFrm_View_Tbl*>(owned.get());
    window->show();
    // A failed build shows only in this flag, so it is tested before MyQry is used.
    if (!window->Qry_was_built) throw EDrxError(u"The Customers view could not be built"_s);
    // Makes the wanted customer the current row, which has to happen before the details are opened
    // on it. With 0 the search is skipped and the view stays on the row it opened with.
    if (customer != 0 && !window->MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {customer}))
        throw EDrxError(u"No customer "_s + QString::number(customer));
    window->Bt_Db_DetailsClick();
    return owned;
}

// The dispatcher destinations with their third line current, as a click on it leaves them, and
// with its details open.
std::unique_ptr<QWidget> Make_Destination_Line_3(bool details)
{
    std::unique_ptr<QWidget> owned = Make_Table_View(Destinations_Table);
    auto* window = static_cast<TFrm_View_Tbl*>(owned.get());
    window->show();
    // The code table's lines are read through the global Dm_Values, so that module must exist as
    // well as the built view.
    if (!window->Qry_was_built || !Dm_Values) throw EDrxError(u"The destinations view could not be built"_s);
    // Moves the shared values query, not the window's MyQry, to LINEID 3. This is the line the
    // details open on.
    if (!Dm_Values->QryValues.Locate(u"LINEID"_s, {3})) throw EDrxError(u"The destinations have no line 3"_s);
    if (details) window->Bt_Tran_DetailsClick();
    return owned;
}

// The first customer's details with their orders embedded (demo/customer_orders_panel.sql).
std::unique_ptr<QWidget> Make_Customer_Details_With_Orders()
{
    TDRXQVQuery panel;
    // Counts the fields of type 1000, the embedded grids, in the customers' detail kind 1302. A
    // count query returns one row even when nothing matches, so N can be read without testing Eof.
    panel.SQL.SetText(u"select count(*) N from ZUKNFLDDEF where KINDID = 1302 and FIELDTYPEID = 1000"_s);
    panel.Open();
    // Without this test the window would open looking just like view:1301:details, with no hint
    // that the script had not been run.
    if (panel.FieldByName(u"N"_s).AsInteger() == 0)
        throw EDrxError(u"The customers' details hold no embedded grid: run demo/customer_orders_panel.sql on the "
                        "database first"_s);
    return Make_Customers_Details();
}

}  // namespace

void Register_Dictionary_View_Windows()
{
    Register_Window(u"params:1102"_s, Make_Order_Export_Params);
    Register_Window(u"exec_sql:1401"_s, Make_Counter_Statement);
    Register_Window(u"batch_params:902"_s, Make_Choice_Params);
    Register_Window(u"trailers:1301:100"_s, Make_Customer_Record_Types);
    Register_Window(u"trailer_edit:1301:100"_s, Make_Customer_Contact);
    Register_Window(u"trailer_list:1301:100"_s, Make_Customer_Visits);
    Register_Window(u"sort_groups:1301:100"_s, Make_Customer_Sort_Groups);
    // Makers that take arguments are wrapped in lambdas, as the registry calls a maker with none.
    // The number in a key is only text: the row or customer comes from the argument, so both have
    // to be changed together.
    Register_Window(u"view:3208"_s, [] { return Make_Table_View(Destinations_Table); });
    Register_Window(u"view:3208:row:3"_s, [] { return Make_Destination_Line_3(false); });
    Register_Window(u"view:3208:details:3"_s, [] { return Make_Destination_Line_3(true); });
    Register_Window(u"view:1301"_s, [] { return Make_Table_View(Customers_Table); });
    Register_Window(u"view:1301:details"_s, [] { return Make_Customers_Details(); });
    // Customer 102: no date of last change, its date-and-time picker blank.
    Register_Window(u"view:1301:details:102"_s, [] { return Make_Customers_Details(102); });
    Register_Window(u"view:1301:details:orders"_s, Make_Customer_Details_With_Orders);
    Register_Window(u"view:1102:1:1003"_s, [] { return Make_Table_View(Order_Export, QVariantList{1, 1003}); });
}
