/*
 * Builds the Customers window, a grid above a detail panel, and registers its maker under a key.
 * Both halves share one query and one data source, so they work on the same current record. The
 * grid is built first, and the detail panel follows once the query stands on its first row.
 */
#include "dictionary/ui/dictionary_windows.h"

#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/tbl_grids.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/window_registry.h"

#include <QDialog>

using namespace Qt::StringLiterals;

namespace {

// The grid and the detail panel are both built from this number. The registration key below spells
// it out again, so the two must change together.
constexpr int Customers_Table = 1301;

}  // namespace

std::unique_ptr<QWidget> Make_Customers_Grid_Window()
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(u"Frm_Customers_Grid"_s);
    window->setWindowTitle(u"Customers"_s);
    window->resize(900, 620);
    // The window's own title line (painted by the window itself).
    auto* title = new TLabel(u" Customers"_s, window.get());
    title->setObjectName(u"Lb_Title"_s);
    title->resize(window->width(), 22);
    Set_Align(title, TAlign::alTop);
    auto* query = new TDRXQVQuery(window.get());
    query->Name = u"Qry_Customers"_s;
    auto* source = new TDataSource(window.get(), query);
    // The grid above, the detail panel (placed by its kind) below it.
    auto* grid_panel = new TPanel(window.get());
    grid_panel->setObjectName(u"Pn1"_s);
    grid_panel->Set_Bevel_Outer(TBevel_Cut::bvNone);
    grid_panel->resize(window->width(), 220);
    Set_Align(grid_panel, TAlign::alTop);
    auto* detail = new TPanel(window.get());
    detail->setObjectName(u"Pn2"_s);
    detail->Set_Bevel_Outer(TBevel_Cut::bvNone);
    Set_Align(detail, TAlign::alClient);
    auto* pages = new TPageControl(detail);
    pages->setObjectName(u"MyPage"_s);
    auto* buttons = new TPanel(grid_panel);
    buttons->setObjectName(u"Pn3"_s);
    buttons->Set_Bevel_Outer(TBevel_Cut::bvNone);
    auto* grid = new TDBGrid(grid_panel);
    grid->setObjectName(u"DBGrid1"_s);
    QVariantList params;
    // On failure the exception leaves while window is still held by its unique_ptr, which destroys
    // the dialog and its child widgets.
    if (!Build_GrID_Sql_API(grid, grid_panel, buttons, true, false, QString(), QString(), params,
                            Customers_Table, false, *source, *query))
        throw EDrxError(u"The Customers grid could not be built"_s);
    query->First();
    Build_Detail_Panel(query, source, detail, Customers_Table, pages);
    return window;
}

void Register_Dictionary_Windows()
{
    // The maker is passed, not called, so no window or query is created here.
    Register_Window(u"grid:1301"_s, Make_Customers_Grid_Window);
}
