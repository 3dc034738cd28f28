/*
 * Opens the report library's windows on the demo customers and registers them, along with the
 * shortcut designer. Each maker fills the window's public fields with type "T" and object 1101, or
 * with a query and a layout, and leaves the rest to the window. The queries given to windows are
 * their children and live as long as they do.
 */
#include "app/tour/report_windows.h"

#include "app/tour/shortcut_demo.h"
#include "app/tour/window_registry.h"
#include "foundation/db/query.h"
#include "reports/manage/rep_manage.h"
#include "reports/ui/frm_decision.h"
#include "reports/ui/frm_define_range.h"
#include "reports/ui/frm_select_range.h"
#include "reports/ui/rep_manage_window.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QWidget> Make_Decision_Customers()
{
    auto window = std::make_unique<TFrm_Decision>();
    window->Qry_desicion->SQL.SetText(u"select * from ZU_SUP_CUS"_s);
    window->Set_Layout({.Rows = {u"CUSTOMERS_STATUS"_s},
                        .Summaries = {{.Kind = TPivot_Summary_Kind::Sum, .Field = u"MAXIMUM_CREDIT"_s}}});
    // Pressed from code, after the statement and the layout are set, so that the table is already
    // built when the window appears.
    window->Btn_ActivateClick();
    return window;
}

}  // namespace

std::unique_ptr<QWidget> Make_Rep_Manage_Demo_Window()
{
    // Filled only when Rep_Manage() returns no manager. An existing one is used as it is and keeps
    // its owner.
    std::unique_ptr<Tfrm_rep_Manage> own;
    Tfrm_rep_Manage* manager = Rep_Manage();
    if (!manager) {
        own = std::make_unique<Tfrm_rep_Manage>();
        manager = own.get();
    }
    auto window = std::make_unique<TRep_Manage_Window>(*manager);
    // Freed after the window has let the manager go.
    if (own) own.release()->setParent(window.get());
    auto* customers = new TDRXQVQuery(window.get());
    customers->Name = u"Qry_Customers"_s;
    customers->SQL.SetText(u"select SUPPLIER_CUSTOMER_CODE, NAME from ZU_SUP_CUS"_s);
    customers->Open();
    // The tags number the two fields, 1 for the code and 2 for the name. They are set after Open,
    // on the fields of the opened query.
    customers->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).Tag = 1;
    customers->FieldByName(u"NAME"_s).Tag = 2;
    manager->Rep_Type = u"T"_s;
    manager->Rep_Obj_No = 1101;
    manager->Rep_Qry = customers;
    // Cleared because a manager that was already there may still hold the detail query and texts
    // of an earlier report.
    manager->Rep_Qry_det = nullptr;
    manager->Stg_Desc_Sql.clear();
    return window;
}

std::unique_ptr<QWidget> Make_Define_Range_Demo_Window()
{
    auto window = std::make_unique<TFrm_Define_Range>();
    auto* customers = new TDRXQVQuery(window.get());
    customers->Name = u"Qry_Customers"_s;
    customers->SQL.SetText(u"select * from ZU_SUP_CUS"_s);
    customers->Open();
    window->QBF_TYPE = u"T"_s;
    window->QBF_OBJ_NO = 1101;
    window->QBF_QRY = customers;
    // Called here, after the three fields above that say what to load.
    window->FormShow();
    return window;
}

std::unique_ptr<QWidget> Make_Select_Range_Demo_Window()
{
    auto window = std::make_unique<TFrm_Select_Range>();
    window->QBF_TYPE = u"T"_s;
    window->QBF_OBJ_No = 1101;
    window->Old_Selected_Range = 1;
    return window;
}

void Register_Reports_Windows()
{
    Register_Window(u"decision:T:1101"_s, Make_Decision_Customers);
    Register_Window(u"rep_manage:T:1101"_s, Make_Rep_Manage_Demo_Window);
    Register_Window(u"qbf:T:1101"_s, Make_Define_Range_Demo_Window);
    Register_Window(u"select_range:T:1101:1"_s, Make_Select_Range_Demo_Window);
    Register_Window(u"shortcut"_s, Make_Shortcut_Design_Demo);
}
