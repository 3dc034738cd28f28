/*
 * Shows the progress of a long run as a bar, a percentage, elapsed and remaining seconds and a
 * status line. The widget computes none of these: each call or timer tick first changes the model,
 * then copies its texts and bar position to the controls. Direct calls repaint at once, while the
 * global mode relies on the timer and so on a running event loop.
 */
#include "frm_progress.h"

#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

using namespace Qt::StringLiterals;

Tfrm_Progress::Tfrm_Progress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"frm_Progress"_s);
    setWindowTitle(u"frm_Progress"_s);
    // Closing deletes the object, so it must be created with new, and a pointer to it is not to be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(451, 104);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(228, 228, 228));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(13);
    setFont(font);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(u"ProgressBar"_s);
    ProgressBar->setGeometry(38, 36, 300, 25);
    // The model's bar position is thus a percentage; QProgressBar ignores a value outside 0 to 100
    // and keeps the last one.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    const TText_Alignment left = TText_Alignment::taLeftJustify;
    const TText_Alignment right = TText_Alignment::taRightJustify;
    Lbl_Perc = New_Label(this, u"Lbl_Perc"_s, QString(), QRect(352, 40, 80, 17), left, Qt::AlignVCenter);
    QFont bold = Lbl_Perc->font();
    bold.setBold(true);
    Lbl_Perc->setFont(bold);
    QPalette blue = Lbl_Perc->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Lbl_Perc->setPalette(blue);
    Lbl_Elapsed = New_Label(this, u"Lbl_Elapsed"_s, QString(), QRect(136, 72, 80, 17), left, Qt::AlignVCenter);
    Label1 = New_Label(this, u"Label1"_s, u"Elapsed (Sec)"_s, QRect(8, 72, 122, 17), right, Qt::AlignVCenter);
    Lbl_Remain = New_Label(this, u"Lbl_Remain"_s, QString(), QRect(352, 72, 90, 17), left, Qt::AlignVCenter);
    Label2 = New_Label(this, u"Label2"_s, u"Remaining (Sec)"_s, QRect(222, 72, 124, 17), right, Qt::AlignVCenter);
    Lbl_Status = New_Label(this, u"Lbl_Status"_s, QString(), QRect(40, 10, 403, 17), left, Qt::AlignVCenter);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    // Only the interval is set here; the timer runs from start_global_progress on.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });

    model_.Set_Status(Translate(u"Initilize"_s));
    Show_Model();
    // Runs when all the controls exist, since it works on the container's children, and before the
    // window is first seen.
    Setup_Form_Safe(this);
    show();
}

void Tfrm_Progress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.Form_Show();
}

void Tfrm_Progress::closeEvent(QCloseEvent* event)
{
    model_.Form_Close();
    QWidget::closeEvent(event);
}

void Tfrm_Progress::Prg_Start(int total, const QString& status)
{
    model_.Prg_Start(total, status);
    Show_Model();
    // Paints immediately instead of waiting for the event loop, which a long run may not reach
    // between two steps.
    repaint();
}

void Tfrm_Progress::Prg_Add(int count)
{
    // The model answers whether there is something new to show; on false the costly repaint is
    // skipped.
    if (!model_.Prg_Add(count)) return;
    Show_Model();
    repaint();
}

// The labels keep their texts until the first tick, a second later. That tick comes from the event
// loop, so the model is prepared before it.
void Tfrm_Progress::start_global_progress(const QString& caption)
{
    setWindowTitle(caption);
    Timer1->start();
    model_.start_global_progress();
}

void Tfrm_Progress::Timer1Timer()
{
    model_.Timer_Tick();
    Show_Model();
}

void Tfrm_Progress::Show_Model()
{
    ProgressBar->setValue(model_.Bar_Position());
    Lbl_Status->setText(model_.Status_Text());
    Lbl_Perc->setText(model_.Perc_Text());
    Lbl_Elapsed->setText(model_.Elapsed_Text());
    Lbl_Remain->setText(model_.Remain_Text());
}
