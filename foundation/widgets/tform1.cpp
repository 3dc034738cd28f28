/*
 * Builds the base window from nested panels, each created inside the container it is aligned in,
 * and keeps its clock running. Window activation and the timer both end in Show_Clock, which
 * writes the date and time texts; these handlers and the Exit click are all entered through
 * Run_Guarded.
 */
#include "foundation/widgets/tform1.h"

#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

Tform1::Tform1(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"form1"_s);
    setWindowTitle(u"form1"_s);
    resize(400, 300);
    Panel1 = New_Aligned_Panel(this, u"Panel1"_s, TAlign::alClient);
    StatusBar1 = New_Base_Status_Bar(Panel1);
    Panel2 = New_Aligned_Panel(Panel1, u"Panel2"_s, TAlign::alBottom);
    Panel2->resize(Panel2->width(), 40);
    Panel3 = New_Aligned_Panel(Panel2, u"Panel3"_s, TAlign::alRight);
    Panel3->Set_Bevel_Outer(TBevel_Cut::bvNone);
    Panel3->resize(125, Panel3->height());
    BTN_EXIT = new TZU_PIC_BTN(Panel3);
    BTN_EXIT->setObjectName(u"BTN_EXIT"_s);
    BTN_EXIT->setText(u"Exit"_s);
    BTN_EXIT->Btn_Kind = u"Exit"_s;
    BTN_EXIT->BTN_STANDART = true;
    BTN_EXIT->setGeometry(32, 8, 75, 25);
    // BTN_EXITClick is looked up when the button is clicked, not here in the constructor, so a
    // derived form's override is the one that runs.
    BTN_EXIT->OnClick = [this](QObject*) { Run_Guarded([this] { BTN_EXITClick(); }); };
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
}

void Tform1::FormActivate()
{
    Show_Clock();
}

void Tform1::Timer1Timer()
{
    Show_Clock();
}

void Tform1::Show_Clock()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    // Panels count from 0, so 1 and 2 are the date and time; a bar cut below three panels would
    // raise EDrxError here.
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

bool Tform1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) Run_Guarded([this] { FormActivate(); });
    return QWidget::event(event);
}
