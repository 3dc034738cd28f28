/*
 * Ties five window keys to the functions that build their demo windows; the decision window is put
 * together here, the other makers come from the included headers.
 */
#include "reports/ui/report_windows.h"

#include "foundation/db/query.h"
#include "foundation/widgets/window_registry.h"
#include "reports/ui/frm_decision.h"
#include "reports/ui/frm_define_range.h"
#include "reports/ui/rep_manage_window.h"
#include "reports/ui/shortcut_demo.h"

using namespace Qt::StringLiterals;

namespace {

// The query text and the layout are set before Btn_ActivateClick, the last step, so that it works
// on both. Ownership passes to the caller.
std::unique_ptr<QWidget> Make_Decision_Customers()
{
    auto window = std::make_unique<TFrm_Decision>();
    window->Qry_desicion->SQL.SetText(u"select * from ZU_SUP_CUS"_s);
    window->Set_Layout({.Rows = {u"CUSTOMERS_STATUS"_s},
                        .Summaries = {{.Kind = TPivot_Summary_Kind::Sum, .Field = u"MAXIMUM_CREDIT"_s}}});
    window->Btn_ActivateClick();
    return window;
}

}  // namespace

void Register_Reports_Windows()
{
    Register_Window(u"decision:T:1101"_s, Make_Decision_Customers);
    Register_Window(u"rep_manage:T:1101"_s, Make_Rep_Manage_Demo_Window);
    Register_Window(u"qbf:T:1101"_s, Make_Define_Range_Demo_Window);
    Register_Window(u"select_range:T:1101:1"_s, Make_Select_Range_Demo_Window);
    Register_Window(u"shortcut"_s, Make_Shortcut_Design_Demo);
}
