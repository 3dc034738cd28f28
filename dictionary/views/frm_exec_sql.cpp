/*
 * Lays out a dialog with a description and, where asked for, the statement text, and leaves
 * running the statement to its presenter base. Construction makes the controls, and the show event
 * fills in the text, so the presenter's fields must be set between the two. A timer and window
 * activation share one method that keeps the date and time panels current.
 */
#include "dictionary/views/frm_exec_sql.h"

#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;


Tfrm_Exec_Sql::Tfrm_Exec_Sql(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frm_Exec_Sql"_s);
    setWindowTitle(u"Executing Sql Operations"_s);
    resize(520, 360);
    // The dialog releases itself however it closes (Exit, Escape, the title bar).
    setAttribute(Qt::WA_DeleteOnClose);

    // Bottom-aligned in child order: the status bar at the very bottom, the buttons above it.
    StatusBar1 = New_Base_Status_Bar(this);

    Pn_Buttons = New_Aligned_Panel(this, u"Pn_Buttons"_s, TAlign::alBottom);
    Pn_Buttons->resize(Pn_Buttons->width(), 41);
    Bt_Exec = New_Pic_Button(Pn_Buttons, u"Bt_Exec"_s, u"Execute"_s, u"Execute"_s, 8);
    Btn_Exit = New_Pic_Button(Pn_Buttons, u"Btn_Exit"_s, u"Exit"_s, u"EXIT"_s, width() - 98);
    Set_Anchors(Btn_Exit, TAnchors(akRight | akTop));
    Bt_Exec->OnClick = [this](QObject*) { Bt_ExecClick(); };
    Btn_Exit->OnClick = [this](QObject*) { Btn_ExitClick(); };

    Grp_Description = new QGroupBox(u" Description "_s, this);
    Grp_Description->setObjectName(u"Grp_Description"_s);
    Grp_Description->resize(width(), 56);
    Set_Align(Grp_Description, TAlign::alTop);
    lb_Sql_Descriptiom = new TLabel(Grp_Description);
    lb_Sql_Descriptiom->setObjectName(u"lb_Sql_Descriptiom"_s);
    lb_Sql_Descriptiom->Set_Auto_Size(false);
    lb_Sql_Descriptiom->setWordWrap(true);
    // With a dialog width of 520 the label is 500 wide and starts at 10, which leaves 10 pixels on
    // either side. The left and right anchors keep those margins when the dialog is resized, and
    // the text wraps inside the fixed height.
    lb_Sql_Descriptiom->setGeometry(10, 22, width() - 20, 26);
    Set_Anchors(lb_Sql_Descriptiom, TAnchors(akLeft | akTop | akRight));

    Grp_Mm_Sql = new QGroupBox(u"S Q L"_s, this);
    Grp_Mm_Sql->setObjectName(u"Grp_Mm_Sql"_s);
    Set_Align(Grp_Mm_Sql, TAlign::alClient);
    MM_SQL = new QPlainTextEdit(Grp_Mm_Sql);
    MM_SQL->setObjectName(u"MM_SQL"_s);
    MM_SQL->setReadOnly(true);
    // Without wrapping, each statement line stays one line on screen and long ones scroll
    // sideways.
    MM_SQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The layout makes the memo follow the size of its group box, which itself takes the space
    // left by the aligned panels.
    auto* memo_layout = new QVBoxLayout(Grp_Mm_Sql);
    memo_layout->addWidget(MM_SQL);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();

    // FormCreate
    Frm_Exec_Sql = this;
    // The variables start empty, so a caller must fill them after construction; anything set
    // earlier would be lost.
    Var_Arr.clear();
    Setup_Form_Safe(this);
}

Tfrm_Exec_Sql::~Tfrm_Exec_Sql() = default;

void Tfrm_Exec_Sql::FormShow()
{
    // The memo is filled even when its group is then hidden. The lines are taken at this moment,
    // so a statement changed while the dialog is open does not appear until the next show event.
    MM_SQL->setPlainText(Sql_Lines().join(u'\n'));
    Grp_Mm_Sql->setVisible(Sql_Group_Visible());
}

void Tfrm_Exec_Sql::Bt_ExecClick()
{
    Execute();
}

void Tfrm_Exec_Sql::Btn_ExitClick()
{
    close();
}

void Tfrm_Exec_Sql::FormActivate()
{
    // Refreshes the clock at once instead of leaving it up to six seconds behind until the next
    // tick.
    Timer1Timer();
}

void Tfrm_Exec_Sql::Timer1Timer()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

bool Tfrm_Exec_Sql::event(QEvent* event)
{
    // Shown is not always activated (no window manager): the clock is there from the start.
    if (event->type() == QEvent::Show) {
        // The text is filled before the base class handles the event. Every show event comes
        // through here, including one sent by the window system, and fills it again.
        Run_Guarded([this] { FormShow(); });
        Run_Guarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowActivate) {
        Run_Guarded([this] { FormActivate(); });
    }
    return QDialog::event(event);
}
