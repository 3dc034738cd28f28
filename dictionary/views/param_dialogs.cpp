/*
 * Connects the desktop's two parameter questions to real dialogs. Each installed function empties
 * the caller's list, then lets Ask create the dialog, fill in the question, run it modally and
 * copy the values back only after OK.
 */
#include "dictionary/views/param_dialogs.h"

#include "dictionary/views/frm_get_batch_params.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "foundation/widgets/desktop_ui_port.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>

#include <functional>

namespace {

// A dialog of the active window; freed here unless that window took it along.
template <typename TDialog>
bool Ask(TDialog* made, const std::function<void(TDialog&)>& set, const std::function<void(TDialog&)>& read)
{
    // The dialog may be deleted together with its parent window during the modal loop; the pointer
    // then turns null and the delete below does nothing. The guard also frees the dialog when
    // Show_Modal raises a kept error.
    const QPointer<TDialog> dialog(made);
    const auto free = qScopeGuard([&] { delete dialog.data(); });
    set(*dialog);
    const bool ok = dialog->Show_Modal() == QDialog::Accepted;
    if (ok && dialog) read(*dialog);
    // An accepted dialog that is already gone counts as not answered, since its values could not
    // be read.
    return ok && dialog;
}

}  // namespace

void Install_Param_Dialogs()
{
    Set_Tbl_Params_Dialog([](const TTbl_Params_Question& question, QVariantList& result_vars) {
        result_vars.clear();
        return Ask<TFrm_Get_Tbl_Params>(
            new TFrm_Get_Tbl_Params(QApplication::activeWindow()),
            [&](TFrm_Get_Tbl_Params& d) {
                d.TblDEfId = question.TblDEfId;
                d.Db_id = question.Db_id;
                d.SqlText = question.SqlText;
                d.start_vars = question.start_vars;
            },
            [&](TFrm_Get_Tbl_Params& d) { result_vars = d.result_vars; });
    });
    Set_Batch_Params_Dialog([](const TBatch_Params_Question& question, QVariantList& Result_Vars) {
        Result_Vars.clear();
        return Ask<TFrm_Get_Batch_Params>(
            new TFrm_Get_Batch_Params(QApplication::activeWindow()),
            [&](TFrm_Get_Batch_Params& d) {
                d.BatchId = question.BatchId;
                d.Batch_Param = question.Batch_Param;
            },
            [&](TFrm_Get_Batch_Params& d) { Result_Vars = d.Result_Vars; });
    });
}
