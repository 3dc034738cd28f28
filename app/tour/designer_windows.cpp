/*
 * Registers the designer's two layout dialogs, each made with a control to work on. A dialog
 * changes the control in its TheSender, so each maker first builds a window holding such a control
 * and gives it to the dialog through Hand_Over. The dialog is returned unshown, with its target
 * already set.
 */
#include "app/tour/designer_windows.h"

#include "dictionary/designer/frm_get_size_font.h"
#include "dictionary/designer/frm_size_font.h"
#include "dictionary/views/frm_view_tbl.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "app/tour/window_registry.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers_Table = 1301;
// The label of the customer's name in the detail kind of the Customers.
const QString Name_Label = u"LB_1302X2"_s;

// The window holding the changed controls: hidden, a window of its own, freed with the dialog.
void Hand_Over(QWidget* host, QWidget* dialog)
{
    // With this attribute left on, closing the host would delete it while TheSender still points
    // at a control inside.
    host->setAttribute(Qt::WA_DeleteOnClose, false);
    host->hide();
    host->setParent(dialog, Qt::Window);
}

std::unique_ptr<QWidget> Make_Size_Font()
{
    auto dialog = std::make_unique<TFrm_Get_Size_Font>();
    auto* view = new TFrm_View_Tbl();
    Hand_Over(view, dialog.get());
    view->Question.Tbl_Def_No = Customers_Table;
    // The label exists only once the view has been built and its details opened, so the view is
    // shown for a moment and hidden again after the lookup.
    view->show();
    if (!view->Qry_was_built) throw EDrxError(u"The Customers view could not be built"_s);
    view->Bt_Db_DetailsClick();
    auto* label = view->findChild<TLabel*>(Name_Label);
    if (!label) throw EDrxError(u"The Customers' details have no label "_s + Name_Label);
    view->hide();
    dialog->TheSender = label;
    return dialog;
}

std::unique_ptr<QWidget> Make_Size_Color()
{
    auto dialog = std::make_unique<TFrmSizeFont>();
    auto* host = new TPanel();
    host->setObjectName(u"Pn_Grid_Host"_s);
    host->resize(500, 300);
    Hand_Over(host, dialog.get());
    auto* grid = new TDBGrid(host);
    grid->setObjectName(u"DBGrid1"_s);
    grid->resize(500, 120);
    // The grid docks to the lower edge of the 500 by 300 host and keeps its height of 120.
    Set_Align(grid, TAlign::alBottom);
    dialog->TheSender = grid;
    dialog->KindId = 0;
    return dialog;
}

}  // namespace

void Register_Designer_Windows()
{
    Register_Window(u"size_font"_s, Make_Size_Font);
    Register_Window(u"size_color"_s, Make_Size_Color);
}
