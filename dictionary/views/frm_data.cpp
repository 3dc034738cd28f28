/*
 * Builds a window in code, fills its grid with an object's record types when it is shown, and
 * passes the current type on to the trailer windows. The grid reads Qry_DATA through Src_DATA, so
 * loading the query is what fills the rows. The caller sets the object's fields after construction
 * and before showing, because the reading happens on the show event. One timer serves two ends: it
 * refreshes the clock panels and, when no record types were found, closes the window.
 */
#include "dictionary/views/frm_data.h"

#include "dictionary/metadata/trailers.h"
#include "dictionary/views/open_trailer_data.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;


TFRM_DATA::TFRM_DATA(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(u"FRM_DATA"_s);
    setWindowTitle(u"DATA"_s);
    resize(420, 360);
    setAttribute(Qt::WA_DeleteOnClose);

    // Bottom-aligned in child order: the status bar at the very bottom, the buttons above it.
    StatusBar1 = New_Base_Status_Bar(this);
    TPanel* buttons = New_Aligned_Panel(this, u"Pn_Buttons"_s, TAlign::alBottom);
    buttons->resize(buttons->width(), 41);
    btn_update = New_Pic_Button(buttons, u"btn_update"_s, u"Update"_s, u"Update"_s, 8);
    ZU_PIC_BTN1 = New_Pic_Button(buttons, u"ZU_PIC_BTN1"_s, u"Exit"_s, u"EXIT"_s, width() - 98);
    Set_Anchors(ZU_PIC_BTN1, TAnchors(akRight | akTop));
    btn_update->OnClick = [this](QObject*) { Run_Guarded([this] { btn_updateClick(); }); };
    ZU_PIC_BTN1->OnClick = [this](QObject*) { Run_Guarded([this] { ZU_PIC_BTN1Click(); }); };

    TPanel* top = New_Aligned_Panel(this, u"Pn_Object"_s, TAlign::alTop);
    top->resize(top->width(), 41);
    Edit1 = new QLineEdit(top);
    Edit1->setObjectName(u"Edit1"_s);
    Edit1->setReadOnly(true);
    Edit1->setGeometry(8, 10, 200, 21);

    Src_DATA = new TDataSource(this, &Qry_DATA);
    DBGrID1 = new TDBGrid(this);
    DBGrID1->setObjectName(u"DBGrID1"_s);
    DBGrID1->Set_DataSource(Src_DATA);
    // Columns and Row_Select are plain settings here; the two Apply calls below bring them to the
    // grid, so a later change needs its Apply call again.
    DBGrID1->Columns = {{.FieldName = u"DESCPRIPTION"_s, .Title_Caption = u"Description"_s, .Width = 300}};
    DBGrID1->Row_Select = true;
    DBGrID1->Apply_Options();
    DBGrID1->Apply_Columns();
    Set_Align(DBGrID1, TAlign::alClient);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // Six seconds between ticks, so the clock panels can lag by that much. FormShow replaces the
    // interval when there is nothing to list.
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    Open_Form_Datasets(this);
}

TFRM_DATA::~TFRM_DATA()
{
    // Qry_DATA belongs to the presenter base, which is destroyed before QWidget deletes its
    // children. Detaching the grid here keeps it from reaching a query that is already gone.
    DBGrID1->Set_DataSource(nullptr);
}

void TFRM_DATA::FormShow()
{
    Edit1->setText(Object_Text());
    // Made once and kept if the window is shown again; the window as parent releases it.
    if (!DM_TRAILERS) DM_TRAILERS = new TDm_Trailers(this);
    // Setting the interval of a running QTimer restarts it, so the wait before the closing tick
    // counts from here and not from construction.
    if (!Load_Record_Types()) Timer1->setInterval(Timer_Interval());
}

void TFRM_DATA::Timer1Timer()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
    if (Close_On_Tick()) close();
}

void TFRM_DATA::FormActivate()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

void TFRM_DATA::btn_updateClick()
{
    // Without a current request the click does nothing.
    if (const std::optional<TTrailer_Open_Request> request = Current_Request()) Open_Trailer_Data(*request);
}

void TFRM_DATA::ZU_PIC_BTN1Click()
{
    close();
}

void TFRM_DATA::BBtnClick()
{
    close();
}

bool TFRM_DATA::event(QEvent* event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window; skipping it avoids reading the record types again.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        Run_Guarded([this] { FormShow(); });
        Run_Guarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowActivate) {
        Run_Guarded([this] { FormActivate(); });
    }
    return QWidget::event(event);
}

void TFRM_DATA::closeEvent(QCloseEvent* event)
{
    // The query is closed before the base handles the event; the window then deletes itself
    // through WA_DeleteOnClose.
    Qry_DATA.Close();
    QWidget::closeEvent(event);
}
