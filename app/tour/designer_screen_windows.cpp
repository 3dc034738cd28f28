/*
 * Registers three screen-designer windows with the tour, each under its own key. Make_Designer
 * does the shared work: it reads the table's kind from ZUTBLDEF, points the global layout module
 * at the new window and passes the table over. The details and values makers then show that window
 * and press one of its buttons, so their design opens on top of a designer already on screen.
 */
#include "app/tour/designer_screen_windows.h"

#include "dictionary/designer/frm_design_screen.h"
#include "dictionary/metadata/dm_tables.h"
#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "app/tour/window_registry.h"
#include "foundation/widgets/zu_pic_btn.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers_Table = 1301;
constexpr int Code_Table = 3208;

// A designer on the table as the design key opens it: the layout module is the window's.
std::unique_ptr<TFrmDesignScreen> Make_Designer(int table_id, bool from_grid)
{
    TDRXQVQuery def;
    def.SQL.SetText(u"select KINDID, TABLENAME from ZUTBLDEF where TABLEID = :ID"_s);
    def.ParamByName(u"ID"_s).SetAsInteger(table_id);
    def.Open();
    if (def.Eof()) throw EDrxError(u"Table definition "_s + QString::number(table_id) + u" is missing"_s);
    Install_Designer_Hooks();
    auto window = std::make_unique<TFrmDesignScreen>();
    // Each call repoints the global, so DM_TABLES belongs to the designer made last.
    DM_TABLES = new TDM_TABLES(window.get());
    window->TheTABLEID = table_id;
    window->Db_Id = def.FieldByName(u"KINDID"_s).AsInteger();
    // Only a design started from a grid gets a statement: a TABLENAME of "X " gives "Select * From
    // X". Code table 3208 is opened without one.
    if (from_grid) window->Sql_text_for_design = u"Select * From "_s + Trim_Both(Field_Text(def, u"TABLENAME"_s));
    return window;
}

std::unique_ptr<QWidget> Make_Grid_Design()
{
    return Make_Designer(Customers_Table, true);
}

std::unique_ptr<QWidget> Make_Details_Design()
{
    std::unique_ptr<TFrmDesignScreen> window = Make_Designer(Customers_Table, true);
    window->show();
    // If the button is still disabled after show(), there is no grid design to take the details
    // from.
    if (!window->BtDesignDetails->isEnabled()) throw EDrxError(u"The Customers' grid design did not start"_s);
    window->BtDesignDetailsClick();
    return window;
}

std::unique_ptr<QWidget> Make_Values_Design()
{
    std::unique_ptr<TFrmDesignScreen> window = Make_Designer(Code_Table, false);
    window->show();
    window->BtDesignValuesClick();
    return window;
}

}  // namespace

void Register_Designer_Screen_Windows()
{
    Register_Window(u"designer:1301"_s, Make_Grid_Design);
    Register_Window(u"designer:1301:details"_s, Make_Details_Design);
    Register_Window(u"designer:3208:values"_s, Make_Values_Design);
}
