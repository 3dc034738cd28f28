#include "tform1.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/status_clock.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int Status_Panel_Widths[4] = {130, 56, 40, 50};

QFrame* New_Panel(QWidget* parent, const QString& name, QFrame::Shadow bevel = QFrame::Raised)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(bevel == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel);
    panel->setFrameShadow(bevel);
    return panel;
}

}  // namespace

Tform1::Tform1(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"form1"_s);
    setWindowTitle(u"form1"_s);
    Panel1 = New_Panel(this, u"Panel1"_s);
    StatusBar1 = new QStatusBar(Panel1);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(u"Panel"_s + QString::number(i));
        label->setFixedWidth(Status_Panel_Widths[i]);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(label);
        status_panels_[i] = label;
    }
    Panel2 = New_Panel(Panel1, u"Panel2"_s);
    Panel3 = New_Panel(Panel2, u"Panel3"_s, QFrame::Plain);
    BTN_EXIT = new TZU_PIC_BTN(Panel3);
    BTN_EXIT->setObjectName(u"BTN_EXIT"_s);
    BTN_EXIT->setText(u"Exit"_s);
    BTN_EXIT->Btn_Kind = u"Exit"_s;
    BTN_EXIT->BTN_STANDART = true;
    BTN_EXIT->setGeometry(32, 8, 75, 25);
    connect(BTN_EXIT, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BTN_EXITClick(); }); });
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    resize(400, 300);
    Lay_Out();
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
    status_panels_[1]->setText(texts.Date);
    status_panels_[2]->setText(texts.Time);
}

bool Tform1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) Run_Guarded([this] { FormActivate(); });
    return QWidget::event(event);
}

void Tform1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Lay_Out();
}

void Tform1::Lay_Out()
{
    // Panel1 fills the form; inside its bevel the status bar, then Panel2 at the bottom; Panel3 at
    // Panel2's right.
    Panel1->setGeometry(rect());
    const QRect inside = Panel1->contentsRect();
    const int status_height = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(inside.left(), inside.bottom() + 1 - status_height, inside.width(), status_height);
    Panel2->setGeometry(inside.left(), StatusBar1->y() - 40, inside.width(), 40);
    const QRect inside2 = Panel2->contentsRect();
    Panel3->setGeometry(inside2.right() + 1 - 125, inside2.top(), 125, inside2.height());
}
