/*
 * Runs the print buttons: a click checks its source and hands it to the shared report manager,
 * either as a query with an optional detail query or as texts copied from a string grid. Every
 * failure inside the opening ends in one operator message. The same code supplies the maker
 * through which table screens get their print buttons, and the common look that the constructors
 * apply.
 */
#include "reports/ui/zuprint.h"

#include "dictionary/runtime/report_hooks.h"
#include "foundation/log/operator_messages.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/shortcut_design_hook.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QTableWidgetItem>

using namespace Qt::StringLiterals;


Tzuprint::Tzuprint(QWidget* parent) : QPushButton(parent)
{
    Setup_Report_Button(*this, u"print"_s, QString(), u"Print"_s);
    connect(this, &QPushButton::clicked, this, [this] { Run_Guarded([this] { ZU_Print_Click(); }); });
}

// The exceptions thrown here are caught by the same function, so their own texts are not shown;
// the operator sees "Query not Created" for each. The shortcut designer runs before the try block,
// so its errors go to Run_Guarded instead.
void Tzuprint::ZU_Print_Click()
{
    if (Design_Key_Mode) Design_Shortcut(this, u"ZUPRINT"_s);
    try {
        // The query is held by a QPointer, so one destroyed since it was assigned counts as not
        // assigned.
        if (!qry_) throw EDrxError(u"No query assigned"_s);
        if (!qry_->Active()) {
            Show_Or_Log_Msg(Translate(u"Query not Active"_s));
            return;
        }
        Tfrm_rep_Manage* manager = Rep_Manage();
        if (!manager) throw EDrxError(u"The report manager is not created"_s);
        manager->Report_Manage(rep_type_, obj_no_, qry_.data(), qry_det_.data());
    } catch (...) {
        Show_Or_Log_Msg(Translate(u"Query not Created"_s));
    }
}

TZuPrint_Stg::TZuPrint_Stg(QWidget* parent) : QPushButton(parent)
{
    Setup_Report_Button(*this, u"print"_s, QString(), u"Print"_s);
    connect(this, &QPushButton::clicked, this, [this] { Run_Guarded([this] { ZU_Print_Stg_Click(); }); });
}

void TZuPrint_Stg::ZU_Print_Stg_Click()
{
    try {
        if (!stg_) throw EDrxError(u"No string grid assigned"_s);
        Tfrm_rep_Manage* manager = Rep_Manage();
        if (!manager) throw EDrxError(u"The report manager is not created"_s);
        manager->Report_Manage_Stg(obj_no_, Stg_Values(*stg_), desc_);
    } catch (...) {
        Show_Or_Log_Msg(Translate(u"Query not Created"_s));
    }
}

// Each row gets exactly columnCount entries, because a cell without an item adds an empty text and
// later cells keep their column. Two columns with only the first header set to "Code" give the
// header list "Code", "".
TStg_Values Stg_Values(const TStringGrid& grid)
{
    TStg_Values values;
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QTableWidgetItem* header = grid.horizontalHeaderItem(c);
        values.Header << (header ? header->text() : QString());
    }
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QTableWidgetItem* item = grid.item(r, c);
            cells << (item ? item->text() : QString());
        }
        values.Rows << cells;
    }
    return values;
}

void Install_Print_Button_Maker()
{
    Set_Print_Button_Maker([](QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& rep_type,
                              int obj_no) -> QWidget* {
        // The parent widget owns the button; the queries are only referenced.
        auto* button = new Tzuprint(parent);
        button->Set_ZU_REP_QRY(qry);
        button->Set_ZU_REP_QRY_DET(qry_det);
        button->Set_ZU_REP_TYPE(rep_type);
        button->Set_ZU_REP_OBJ_NO(obj_no);
        return button;
    });
}

void Setup_Report_Button(QPushButton& button, const QString& kind, const QString& caption,
                         const QString& caption_without_glyph)
{
    // "C:" has two characters and is replaced, while "C:\" has three and is kept.
    if (Trim_Both(Pic_Dir).size() < 3) Pic_Dir = u"C:\\vorn\\pictures"_s;
    button.resize(75, 25);
    button.setCursor(Qt::PointingHandCursor);
    button.setText(caption);
    // The picture buttons' glyph rules (the file found without regard to case, two to four
    // images side by side); a missing file leaves the button without a picture, with a caption.
    TZU_PIC_BTN glyph;
    if (glyph.Load_Glyph(kind)) {
        button.setIcon(glyph.icon());
        button.setIconSize(glyph.iconSize());
    } else if (!caption_without_glyph.isEmpty()) {
        button.setText(caption_without_glyph);
    }
}
