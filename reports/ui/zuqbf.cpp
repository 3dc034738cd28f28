/*
 * Runs the range button: a click checks the query, packs the button's five properties into a
 * request and passes it to an installed opener function. The opener is kept process-wide, so the
 * button needs no knowledge of the window class.
 */
#include "reports/ui/zuqbf.h"

#include "reports/ui/zuprint.h"

#include "dictionary/runtime/report_hooks.h"

#include "foundation/log/operator_messages.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/shortcut_design_hook.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

TQBF_Window_Opener& Window_Opener()
{
    static TQBF_Window_Opener opener;
    return opener;
}

}  // namespace

void Set_QBF_Window_Opener(TQBF_Window_Opener opener)
{
    Window_Opener() = std::move(opener);
}

TZUQBF::TZUQBF(QWidget* parent) : QPushButton(parent)
{
    Setup_Report_Button(*this, u"qbf"_s, u"QBF"_s);
    connect(this, &QPushButton::clicked, this, [this] { Run_Guarded([this] { ZU_QBF_Click(); }); });
}

// A missing query and any error of the opener lead to the same message, since both arrive in the
// catch block. With no opener installed the click ends silently.
void TZUQBF::ZU_QBF_Click()
{
    if (Design_Key_Mode) Design_Shortcut(this, u"ZUQBF"_s);
    try {
        if (!qry_) throw EDrxError(u"No query assigned"_s);
        if (!qry_->Active()) {
            Show_Or_Log_Msg(Translate(u"Query not active"_s));
            return;
        }
        // The call works on a copy, so installing another opener while the window is open does not
        // destroy the function being run.
        const TQBF_Window_Opener opener = Window_Opener();
        if (!opener) return;
        opener(this, {.QBF_QRY = qry_.data(), .QBF_QRY_DET = qry_det_.data(), .QBF_TYPE = type_,
                      .QBF_OBJ_NO = obj_no_, .QBF_BY_FILTER = by_filter_});
    } catch (...) {
        Show_Or_Log_Msg(Translate(u"Query not Created"_s));
    }
}

void Install_Range_Button_Maker()
{
    Set_Range_Button_Maker([](QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& type,
                              int obj_no) -> QWidget* {
        // The filter flag is not among the maker's arguments, so it keeps its default of false.
        auto* button = new TZUQBF(parent);
        button->Set_ZU_QBF_QRY(qry);
        button->Set_ZU_QBF_QRY_DET(qry_det);
        button->Set_ZU_QBF_TYPE(type);
        button->Set_ZU_QBF_OBJ_NO(obj_no);
        return button;
    });
}
