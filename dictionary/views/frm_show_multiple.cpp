/*
 * Lists the trailer records of one type and opens the editing window on them. The constructor
 * leaves the grid and AddPanel hidden; a show that is not a restore runs ViewTrailers, which
 * places them, attaches the query and applies the planned columns. New and Update both go through
 * Edit_Record, which reads the list again afterwards. The grid, the data source and the editor all
 * work on the one query module the presenter holds, so they must let go of it first.
 */
#include "dictionary/views/frm_show_multiple.h"

#include "dictionary/ui/screen_layout.h"
#include "dictionary/views/frm_modify_obj.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {


std::vector<TGrid_Column> Grid_Columns(const TGrid_Plan& plan)
{
    std::vector<TGrid_Column> columns;
    columns.reserve(plan.Columns.size());
    for (const TPlan_Column& c : plan.Columns) {
        TGrid_Column g;
        g.FieldName = c.Field_Name;
        g.Title_Caption = c.Title;
        // A plan width of 0 or less means none was given, and the column keeps the default of
        // TGrid_Column.
        if (c.Width > 0) g.Width = c.Width;
        g.Visible = c.Visible;
        columns.push_back(g);
    }
    return columns;
}

}  // namespace

TFrmShowMultiple::TFrmShowMultiple(std::unique_ptr<TDm_QryTrlr> qry_trlr, QWidget* parent)
    : QWidget(parent, Qt::Window), TTrailer_List_Presenter(std::move(qry_trlr))
{
    setObjectName(u"FrmShowMultiple"_s);
    setWindowTitle(u"DATA"_s);
    resize(600, 400);
    setAttribute(Qt::WA_DeleteOnClose);

    MainPanel = New_Aligned_Panel(this, u"MainPanel"_s, TAlign::alBottom);
    MainPanel->resize(MainPanel->width(), 41);
    BtMultipLENew = New_Pic_Button(MainPanel, u"BtMultipLENew"_s, u"New"_s, u"New"_s, 8);
    BtMultipleUpdate = New_Pic_Button(MainPanel, u"BtMultipleUpdate"_s, u"Update"_s, u"Update"_s, 106);
    BtDelMultiple = New_Pic_Button(MainPanel, u"BtDelMultiple"_s, u"Delete"_s, u"Delete"_s, 204);
    BtClose = New_Pic_Button(MainPanel, u"BtClose"_s, u"Close"_s, u"Close"_s, 302);
    BtMultipLENew->OnClick = [this](QObject*) { Run_Guarded([this] { BtMultipLENewClick(); }); };
    BtMultipleUpdate->OnClick = [this](QObject*) { Run_Guarded([this] { BtMultipleUpdateClick(); }); };
    BtDelMultiple->OnClick = [this](QObject*) { Run_Guarded([this] { BtDelMultipleClick(); }); };
    BtClose->OnClick = [this](QObject*) { Run_Guarded([this] { BtCloseClick(); }); };

    AddPanel = new TPanel(this);
    AddPanel->setObjectName(u"AddPanel"_s);
    AddPanel->setVisible(false);
    SrcQryTrlr = new TDataSource(this, &Dm_QryTrlr().QryTrlr);
    DgTrlr = new TDBGrid(this);
    DgTrlr->setObjectName(u"DgTrlr"_s);
    DgTrlr->Row_Select = true;
    DgTrlr->Apply_Options();
    DgTrlr->setVisible(false);

    Setup_Form_Safe(this);
}

// Base classes are destroyed in reverse order: the presenter with its query module goes first, and
// QWidget deletes the child grid after that. A grid still attached would then refer to a query
// that is gone.
TFrmShowMultiple::~TFrmShowMultiple()
{
    // The grid lets go of the records before the query module goes.
    DgTrlr->Set_DataSource(nullptr);
}

void TFrmShowMultiple::ViewTrailers()
{
    Setup_Kind_Form(Params().DATAInputTYPEG, this, AddPanel, DgTrlr);
    AddPanel->setVisible(true);
    DgTrlr->setVisible(true);
    const TGrid_Plan plan = TTrailer_List_Presenter::View_Trailers();
    // The grid is attached after View_Trailers has run, and the columns are set from the plan it
    // returned.
    DgTrlr->Set_DataSource(SrcQryTrlr);
    DgTrlr->Columns = Grid_Columns(plan);
    DgTrlr->Apply_Columns();
    // The controls on AddPanel are for display here. Disabling a direct child disables what lies
    // inside it too.
    for (QWidget* w : AddPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setEnabled(false);
}

void TFrmShowMultiple::BtMultipLENewClick()
{
    Edit_Record(New_Record());
}

void TFrmShowMultiple::BtMultipleUpdateClick()
{
    // Without a current record, as in an empty list, the button does nothing.
    if (const std::optional<TTrailer_Record> record = Current_Record()) Edit_Record(*record);
}

void TFrmShowMultiple::BtDelMultipleClick()
{
    Delete_Current();
}

void TFrmShowMultiple::BtCloseClick()
{
    close();
}

void TFrmShowMultiple::Edit_Record(const TTrailer_Record& record)
{
    const QPointer<TFrmShowMultiple> self(this);
    // The false leaves the query module with this list, which goes on using it after the editor
    // has closed.
    auto* editor = new TFrmModifyObj(&Dm_QryTrlr(), false, record, this);
    editor->exec();  // the editor releases itself
    // The list may have been closed while the editor was open.
    if (self) Find_Trailers();
}

bool TFrmShowMultiple::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !event->spontaneous()) Run_Guarded([this] { ViewTrailers(); });
    return QWidget::event(event);
}
