/*
 * Makes three dialogs ready to show on fixed demo definitions and registers a factory for each
 * under a text key. Each factory fills its dialog's fields and hands ownership to the caller; the
 * two that read the database throw EDrxError when their definition is missing.
 */
#include "dictionary/views/view_windows.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/views/frm_exec_sql.h"
#include "dictionary/views/frm_get_batch_params.h"
#include "dictionary/views/frm_get_tbl_params.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/window_registry.h"

using namespace Qt::StringLiterals;

namespace {

// The same numbers are repeated as text in the registration keys below, and two of them in error
// messages; change them together.
constexpr int Order_Export = 1102;
constexpr int Counter_Statement = 1401;
constexpr int Choice_Operation = 902;

std::unique_ptr<QWidget> Make_Order_Export_Params()
{
    TDRXQVQuery sql;
    // The query serves only to obtain the SQL text and is not opened here.
    if (!Set_Tbl_Sql_To_Qry(Order_Export, sql)) throw EDrxError(u"Definition 1102 has no SQL"_s);
    auto dialog = std::make_unique<TFrm_Get_Tbl_Params>();
    dialog->TblDEfId = Order_Export;
    dialog->SqlText = sql.SQL.Text();
    return dialog;
}

std::unique_ptr<QWidget> Make_Counter_Statement()
{
    // If the dialog deleted itself on closing, this unique_ptr would delete it a second time.
    auto dialog = std::make_unique<Tfrm_Exec_Sql>();
    // The tour owns the window.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->Tbl_Def_No = Counter_Statement;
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
    if (oper.Eof()) throw EDrxError(u"Batch operation 902 is missing"_s);
    auto dialog = std::make_unique<TFrm_Get_Batch_Params>();
    dialog->BatchId = Choice_Operation;
    dialog->Batch_Param = oper.FieldByName(u"BATCH_PARAM"_s).AsString();
    return dialog;
}

}  // namespace

// Passes the functions themselves without calling them.
void Register_Dictionary_View_Windows()
{
    Register_Window(u"params:1102"_s, Make_Order_Export_Params);
    Register_Window(u"exec_sql:1401"_s, Make_Counter_Statement);
    Register_Window(u"batch_params:902"_s, Make_Choice_Params);
}
