/*
 * Builds the demo Customers' screen by hand from panels, a query and a grid, without the table
 * view window. The grid builder gets the panels and the query, the query moves to its first row,
 * and the detail panel is then built on the same query and source. Last come the refreshes of the
 * controls that do not follow their fields by themselves. A grid that can't be built ends in an
 * exception, so the tour never gets a half-made window.
 */
#include "app/tour/dictionary_windows.h"

#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/tbl_grids.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "app/tour/window_registry.h"

#include <QDialog>

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers_Table = 1301;

}  // namespace

std::unique_ptr<QWidget> Make_Customers_Grid_Window()
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(u"Frm_Customers_Grid"_s);
    window->setWindowTitle(u"Customers"_s);
    window->resize(960, 620);
    // The window's own title line (painted by the window itself).
    auto* title = new TLabel(u" Customers"_s, window.get());
    title->setObjectName(u"Lb_Title"_s);
    title->resize(window->width(), 22);
    Set_Align(title, TAlign::alTop);
    // Query and source are owned by the window because the grid and the detail controls go on
    // using them after this function returns.
    auto* query = new TDRXQVQuery(window.get());
    query->Name = u"Qry_Customers"_s;
    auto* source = new TDataSource(window.get(), query);
    // The grid above, the detail panel below it: the grid kind places the grid panel in its holder.
    auto* holder = new TPanel(window.get());
    holder->setObjectName(u"Pn_Grid_Holder"_s);
    holder->Set_Bevel_Outer(TBevel_Cut::bvNone);
    holder->resize(window->width(), 210);
    Set_Align(holder, TAlign::alTop);
    auto* grid_panel = new TPanel(holder);
    grid_panel->setObjectName(u"Pn1"_s);
    grid_panel->Set_Bevel_Outer(TBevel_Cut::bvNone);
    auto* detail = new TPanel(window.get());
    detail->setObjectName(u"Pn2"_s);
    detail->Set_Bevel_Outer(TBevel_Cut::bvNone);
    // The title takes 22 pixels and the holder 210, which leaves 388 of the window's 620 to this
    // panel.
    Set_Align(detail, TAlign::alClient);
    auto* pages = new TPageControl(detail);
    pages->setObjectName(u"MyPage"_s);
    auto* buttons = new TPanel(grid_panel);
    buttons->setObjectName(u"Pn3"_s);
    buttons->Set_Bevel_Outer(TBevel_Cut::bvNone);
    auto* grid = new TDBGrid(grid_panel);
    grid->setObjectName(u"DBGrid1"_s);
    QVariantList params;
    if (!Build_GrID_Sql_API(grid, grid_panel, buttons, true, false, QString(), QString(), params,
                            Customers_Table, false, *source, *query))
        throw EDrxError(u"The Customers grid could not be built"_s);
    // The first customer's details, refreshed from their fields as Details does.
    query->First();
    Build_Detail_Panel(query, source, detail, Customers_Table, pages);
    // The detail panel itself and one scroll box from each page that has one. The list is made
    // after Build_Detail_Panel because the pages are looked up in the page control it was given.
    QList<QWidget*> containers{detail};
    for (int i = 0; i < pages->count(); ++i)
        if (auto* box = pages->widget(i)->findChild<TScrollBox*>()) containers << box;
    for (QWidget* container : containers) {
        Refresh_Date_Or_Time_Ctrls(container);
        Refresh_Check_Radio_Ctrls(container);
        Refresh_Color_Panels(container);
    }
    return window;
}

void Register_Dictionary_Windows()
{
    Register_Window(u"grid:1301"_s, Make_Customers_Grid_Window);
}
