/*
 * Shows one trailer record for editing and saves it or drops the changes. The constructor makes
 * just the empty frame of panels and buttons; each show that is not a restore runs FormShow, which
 * builds the number and field controls from Record. Save works on those controls, so the lists are
 * freed after it has succeeded. Both ways out free the lists and then close, which also deletes
 * the window.
 */
#include "dictionary/views/frm_modify_obj.h"

#include "dictionary/engine/tbl_sql.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/screen_layout.h"
#include "dictionary/ui/tbl_grids.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {


// The lowest edge of the children, plus a margin.
int Content_Bottom(QWidget* container)
{
    // QRect::bottom is y + height - 1, hence the + 1. A child at y 10 with height 22 ends at 32,
    // which gives 40 with the margin; an empty container gives 8.
    int bottom = 0;
    for (const QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    return bottom + 8;
}

void Apply_Direction(QWidget* w, const QString& lang_direction)
{
    // Any code other than H or E leaves the direction as it is.
    if (lang_direction == u"H"_s) w->setLayoutDirection(Qt::RightToLeft);
    else if (lang_direction == u"E"_s) w->setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

TFrmModifyObj::TFrmModifyObj(TDm_QryTrlr* qry_trlr, bool destroy_dm_trlr, const TTrailer_Record& record,
                             QWidget* parent)
    : QDialog(parent), TTrailer_Editor(qry_trlr, destroy_dm_trlr, record)
{
    setObjectName(u"FrmModifyObj"_s);
    setWindowTitle(u"Modify DATA"_s);
    resize(520, 360);
    setAttribute(Qt::WA_DeleteOnClose);

    Pn_Buttons = New_Aligned_Panel(this, u"Pn_Buttons"_s, TAlign::alBottom);
    Pn_Buttons->resize(Pn_Buttons->width(), 41);
    BtSave = New_Pic_Button(Pn_Buttons, u"BtSave"_s, u"Save"_s, u"Save"_s, 8);
    BtCancel = New_Pic_Button(Pn_Buttons, u"BtCancel"_s, u"Cancel"_s, u"Cancel"_s, 106);
    BtSave->OnClick = [this](QObject*) { Run_Guarded([this] { BtSaveClick(); }); };
    BtCancel->OnClick = [this](QObject*) { Run_Guarded([this] { BtCancelClick(); }); };

    PnCode = New_Aligned_Panel(this, u"PnCode"_s, TAlign::alTop);
    PnCode->resize(PnCode->width(), 41);
    PnDATA = New_Aligned_Panel(this, u"PnDATA"_s, TAlign::alClient);
    PnInputDATA = new TScrollBox(PnDATA);
    PnInputDATA->setObjectName(u"PnInputDATA"_s);
    Set_Align(PnInputDATA, TAlign::alClient);

    Setup_Form_Safe(this);
}

TFrmModifyObj::~TFrmModifyObj() = default;

void TFrmModifyObj::FormShow()
{
    // The window can be shown more than once, so the lists of an earlier show go before new ones
    // are built.
    Free_Lists();
    const TParams& p = Params();
    const QString lang = Lang_Direction();
    Grid_Lang_Direction = lang;
    Grid_Hebrew_Tran_File = Is_Hebrew_Tran_File();

    Open_Kind(p.DATAInputTYPED);
    Apply_Form_Geometry(PnInputDATA);
    Trlr_Record_No_List = Build_Record_No_Ctrl(p.DATAInputTYPED, Record.Id, PnCode, false);
    // The panel keeps its 41 pixels for a low control and grows for a taller one.
    PnCode->resize(PnCode->width(), std::max(41, Content_Bottom(PnCode)));
    Apply_Direction(PnCode, lang);
    Apply_Direction(PnDATA, lang);
    Trlr_Field_Info_List = Load_Kind_Info_List(p.DATAInputTYPED, Record.Data, PnInputDATA, false, true);

    // A placed (not docked) field area: the window grows to hold it.
    if (Align_Of(PnInputDATA) == TAlign::alNone) {
        const QRect r = PnInputDATA->geometry();
        // The window never shrinks here. With a 41 high code panel, a field area ending at 400 and
        // 41 for the buttons, it becomes at least 482 high.
        resize(std::max(width(), r.right() + 1),
               std::max(height(), PnCode->height() + r.bottom() + 1 + Pn_Buttons->height()));
    }
}

void TFrmModifyObj::BtSaveClick()
{
    TSave_Outcome outcome = TSave_Outcome::Refused;
    try {
        outcome = Save();
    } catch (const std::exception& e) {
        // Nothing was written: the window stays open with what was typed.
        Show_Or_Log_Msg(Exception_Text(e));
        return;
    }
    // A refusal keeps the window and its controls, so the user can correct the input and save
    // again.
    if (outcome == TSave_Outcome::Refused) return;
    Free_Lists();
    close();
}

void TFrmModifyObj::BtCancelClick()
{
    Free_Lists();
    close();
}

bool TFrmModifyObj::event(QEvent* event)
{
    // Shown, not restored from minimised: a restore keeps what was typed.
    if (event->type() == QEvent::Show && !event->spontaneous()) Run_Guarded([this] { FormShow(); });
    return QDialog::event(event);
}
