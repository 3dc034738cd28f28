#include "dictionary/designer/frm_get_size_font.h"

#include "dictionary/designer/layout_ctrls.h"
#include "dictionary/engine/size_font_rules.h"
#include "dictionary/ui/control_factory.h"
#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"
#include "foundation/util/status_clock.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

template <typename T>
T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

TLabel* New_Label(QWidget* parent, const QString& name, const QString& caption, int left, int top)
{
    auto* label = Named(new TLabel(caption, parent), name);
    label->move(left, top);
    return label;
}

}  // namespace

TFrm_Get_Size_Font::TFrm_Get_Size_Font(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Get_Size_Font"_s);
    setWindowTitle(u"Size & Font"_s);
    setModal(true);
    resize(330, 330);

    StatusBar1 = New_Base_Status_Bar(this);
    pnl_info = New_Aligned_Panel(this, u"pnl_info"_s, TAlign::alTop);
    pnl_info->resize(pnl_info->width(), 33);

    LbWIDth = New_Label(this, u"LbWIDth"_s, u"Width"_s, 16, 48);
    EdtWIDth = Named(new QLineEdit(this), u"EdtWIDth"_s);
    EdtWIDth->setGeometry(90, 44, 80, 21);
    LbHeight = New_Label(this, u"LbHeight"_s, u"Height"_s, 16, 76);
    EdtHeight = Named(new QLineEdit(this), u"EdtHeight"_s);
    EdtHeight->setGeometry(90, 72, 80, 21);
    Lb_Font = New_Label(this, u"Lb_Font"_s, u"Font"_s, 16, 104);
    CmbxGetFont = Named(new QComboBox(this), u"CmbxGetFont"_s);
    CmbxGetFont->setGeometry(90, 100, 220, 21);

    RgHebrewEnabled = Named(new TRadioGroup(this), u"RgHebrewEnabled"_s);
    RgHebrewEnabled->setTitle(u"Define Direction"_s);
    RgHebrewEnabled->Set_Items({u"Right To Left"_s, u"Left To Right"_s, u"Parent"_s});
    RgHebrewEnabled->setGeometry(16, 130, 294, 90);

    Lbl_Label = New_Label(this, u"Lbl_Label"_s, u"Label"_s, 16, 232);
    Edt_Label = Named(new QLineEdit(this), u"Edt_Label"_s);
    Edt_Label->setGeometry(90, 228, 220, 21);
    Lbl_Label->setEnabled(false);
    Edt_Label->setEnabled(false);

    BtOk = Named(new QPushButton(u"OK"_s, this), u"BtOk"_s);
    BtOk->setGeometry(16, 262, 90, 28);
    BtOk->setDefault(true);
    BtCancel = Named(new QPushButton(u"CANCEL"_s, this), u"BtCancel"_s);
    BtCancel->setGeometry(220, 262, 90, 28);

    const auto changed = [this] { Local_changes = true; };
    connect(EdtWIDth, &QLineEdit::textChanged, this, changed);
    connect(EdtHeight, &QLineEdit::textChanged, this, changed);
    connect(Edt_Label, &QLineEdit::textChanged, this, changed);
    connect(RgHebrewEnabled, &TRadioGroup::Item_Index_Changed, this, changed);
    connect(BtOk, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtCancelClick(); }); });

    Timer1 = Named(new QTimer(this), u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    Setup_Form_Safe(this);
}

TFrm_Get_Size_Font::~TFrm_Get_Size_Font() = default;

bool TFrm_Get_Size_Font::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        Run_Guarded([this] { FormShow(); });
        Run_Guarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowActivate) {
        Run_Guarded([this] { FormActivate(); });
    }
    return QDialog::event(event);
}

void TFrm_Get_Size_Font::FormActivate()
{
    Timer1Timer();
}

void TFrm_Get_Size_Font::Timer1Timer()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

void TFrm_Get_Size_Font::Show_HEBREW_ENABLED(QWidget* ctrl)
{
    RgHebrewEnabled->Set_Item_Index(Direction_Item(Layout_Class_Of(ctrl).Shows_Direction, BiDi_Of(ctrl)));
}

void TFrm_Get_Size_Font::FormShow()
{
    Local_changes = false;
    fonts_.Clear();
    CmbxGetFont->clear();
    Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts_);
    for (int i = 0; i < fonts_.Count(); ++i) CmbxGetFont->addItem(fonts_.Text(i));
    QWidget* ctrl = TheSender.data();
    if (!ctrl) return;
    Show_HEBREW_ENABLED(ctrl);
    pnl_info->Set_Caption(Hint_Of(ctrl).isEmpty() ? ctrl->objectName() : Hint_Of(ctrl));
    const TLayout_Class cls = Layout_Class_Of(ctrl);
    if (!cls.Handled) return;
    if (fonts_.Count() > 0) CmbxGetFont->setCurrentIndex(Ctrl_Font_Index(ctrl, fonts_));
    EdtHeight->setText(QString::number(ctrl->height()));
    EdtWIDth->setText(QString::number(ctrl->width()));
    if (cls.Has_Caption) {
        Edt_Label->setText(Caption_Of(ctrl));
        Lbl_Label->setEnabled(true);
        Edt_Label->setEnabled(true);
    }
}

void TFrm_Get_Size_Font::BtOkClick()
{
    const int width = Whole_Or(EdtWIDth->text(), Default_Field_Width);
    const int height = Whole_Or(EdtHeight->text(), Default_Field_Height);
    EdtWIDth->setText(QString::number(width));
    EdtHeight->setText(QString::number(height));
    QWidget* ctrl = TheSender.data();
    if (ctrl) {
        const TLayout_Class cls = Layout_Class_Of(ctrl);
        Apply_BiDi(ctrl, Direction_After_Ok(RgHebrewEnabled->Item_Index(), cls.Handled, BiDi_Of(ctrl)));
        if (cls.Handled) {
            // Without a chosen font (no font file) the control keeps its own.
            const int font = CmbxGetFont->currentIndex();
            if (font >= 0 && font < fonts_.Count()) Apply_Font_Desc(ctrl, *fonts_.Object(font));
            ctrl->resize(width, height);
            if (cls.Has_Caption) Set_Caption_Of(ctrl, Edt_Label->text());
        }
    }
    accept();
}

void TFrm_Get_Size_Font::BtCancelClick()
{
    Local_changes = false;
    reject();
}
