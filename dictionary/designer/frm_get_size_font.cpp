/*
 * Lets the user change the size, font, reading direction and, where the class has one, the caption
 * of the control in TheSender. Showing the dialog loads the control's present state into the
 * fields; OK writes the fields back to the control and accepts, while Cancel rejects without
 * touching it. TheSender therefore has to be set before the dialog is shown. What Layout_Class_Of
 * reports for the control decides which fields are loaded and written.
 */
#include "dictionary/designer/frm_get_size_font.h"

#include "dictionary/designer/layout_ctrls.h"
#include "dictionary/designer/size_dialog_parts.h"
#include "dictionary/rules/size_dialog_rules.h"
#include "dictionary/ui/control_factory.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFrm_Get_Size_Font::TFrm_Get_Size_Font(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Get_Size_Font"_s);
    setWindowTitle(u"Size & Font"_s);
    setModal(true);
    resize(330, 330);

    StatusBar1 = New_Base_Status_Bar(this);
    pnl_info = New_Aligned_Panel(this, u"pnl_info"_s, TAlign::alTop);
    pnl_info->resize(pnl_info->width(), 33);

    LbWIDth = New_Label(this, u"LbWIDth"_s, u"Width"_s, {16, 48});
    EdtWIDth = Named(new QLineEdit(this), u"EdtWIDth"_s);
    EdtWIDth->setGeometry(90, 44, 80, 21);
    LbHeight = New_Label(this, u"LbHeight"_s, u"Height"_s, {16, 76});
    EdtHeight = Named(new QLineEdit(this), u"EdtHeight"_s);
    EdtHeight->setGeometry(90, 72, 80, 21);
    Lb_Font = New_Label(this, u"Lb_Font"_s, u"Font"_s, {16, 104});
    CmbxGetFont = Named(new QComboBox(this), u"CmbxGetFont"_s);
    CmbxGetFont->setGeometry(90, 100, 220, 21);

    RgHebrewEnabled = Named(new TRadioGroup(this), u"RgHebrewEnabled"_s);
    RgHebrewEnabled->setTitle(u"Define Direction"_s);
    // The order matters, because the item index itself goes to and from the direction rules: 0 is
    // right to left, 1 left to right, 2 parent.
    RgHebrewEnabled->Set_Items({u"Right To Left"_s, u"Left To Right"_s, u"Parent"_s});
    RgHebrewEnabled->setGeometry(16, 130, 294, 90);

    Lbl_Label = New_Label(this, u"Lbl_Label"_s, u"Label"_s, {16, 232});
    Edt_Label = Named(new QLineEdit(this), u"Edt_Label"_s);
    Edt_Label->setGeometry(90, 228, 220, 21);
    // The caption field stays disabled until FormShow meets a control whose class has a caption.
    Lbl_Label->setEnabled(false);
    Edt_Label->setEnabled(false);

    const TOk_Cancel buttons = New_Ok_Cancel(this, 262, 220);
    BtOk = buttons.Ok;
    BtCancel = buttons.Cancel;

    const auto changed = [this] { Local_changes = true; };
    connect(EdtWIDth, &QLineEdit::textChanged, this, changed);
    connect(EdtHeight, &QLineEdit::textChanged, this, changed);
    connect(Edt_Label, &QLineEdit::textChanged, this, changed);
    connect(RgHebrewEnabled, &TRadioGroup::Item_Index_Changed, this, changed);
    connect(BtOk, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtOkClick(); }); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { Run_Guarded([this] { BtCancelClick(); }); });

    Timer1 = New_Clock_Timer(this, [this] { Timer1Timer(); });
    Setup_Form_Safe(this);
}

TFrm_Get_Size_Font::~TFrm_Get_Size_Font() = default;

bool TFrm_Get_Size_Font::event(QEvent* event)
{
    // The show and activate handlers run first, then the base class still gets the same event.
    Dispatch_Show_Activate(event, [this] { FormShow(); }, [this] { FormActivate(); });
    return QDialog::event(event);
}

// Draws the clock at once instead of leaving the status bar to wait for the next timer tick.
void TFrm_Get_Size_Font::FormActivate()
{
    Timer1Timer();
}

void TFrm_Get_Size_Font::Timer1Timer()
{
    Show_Status_Clock(StatusBar1);
}

void TFrm_Get_Size_Font::Show_HEBREW_ENABLED(QWidget* ctrl)
{
    RgHebrewEnabled->Set_Item_Index(Direction_Item(Layout_Class_Of(ctrl).Shows_Direction, BiDi_Of(ctrl)));
}

void TFrm_Get_Size_Font::FormShow()
{
    Local_changes = false;
    Load_Font_Items(fonts_, CmbxGetFont);
    // Without a control only the font list is filled, and the other fields stay as they are.
    QWidget* ctrl = TheSender.data();
    if (!ctrl) return;
    Show_HEBREW_ENABLED(ctrl);
    pnl_info->Set_Caption(Hint_Of(ctrl).isEmpty() ? ctrl->objectName() : Hint_Of(ctrl));
    const TLayout_Class cls = Layout_Class_Of(ctrl);
    // A class that is not handled gets only its direction and its name or hint shown; size, font
    // and caption are not loaded.
    if (!cls.Handled) return;
    // The index found in fonts_ is used directly in the combo box, so both must keep the same
    // order. BtOkClick relies on this in the other direction.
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
    // The fields are rewritten with the numbers in use, so they match what is applied even when a
    // default replaced the typed text.
    EdtWIDth->setText(QString::number(width));
    EdtHeight->setText(QString::number(height));
    QWidget* ctrl = TheSender.data();
    if (ctrl) {
        const TLayout_Class cls = Layout_Class_Of(ctrl);
        // Direction is applied before the class test, so a control that is not handled still
        // passes through here, with Handled telling the rule which case it is.
        Apply_BiDi(ctrl, Direction_After_Ok(RgHebrewEnabled->Item_Index(), cls.Handled, BiDi_Of(ctrl)));
        if (cls.Handled) {
            // Without a chosen font (no font file) the control keeps its own.
            const int font = CmbxGetFont->currentIndex();
            // An empty combo box reports index -1, which the first test stops; with three fonts, 0
            // to 2 pass.
            if (font >= 0 && font < fonts_.Count()) Apply_Font_Desc(ctrl, *fonts_.Object(font));
            ctrl->resize(width, height);
            if (cls.Has_Caption) Set_Caption_Of(ctrl, Edt_Label->text());
        }
    }
    accept();
}

void TFrm_Get_Size_Font::BtCancelClick()
{
    // Drops the flag raised by edits, so it reads false once the dialog has been cancelled.
    Local_changes = false;
    reject();
}
