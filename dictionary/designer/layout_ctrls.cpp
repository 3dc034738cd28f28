/*
 * Gives the layout dialogs one way to read and write properties that different widget classes keep
 * in different places. The functions test the widget's class with qobject_cast and pick the
 * matching accessor; the readers accept a null widget and return an empty or zero result. Font
 * matching and font applying both rely on To_QFont and To_QColor, so a font applied from the list
 * can be recognised again later. The colour dialog sits behind a replaceable function that the
 * whole program shares.
 */
#include "dictionary/designer/layout_ctrls.h"

#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>

// The first match wins, so the TPn_Tbl test has to stay ahead of the TPanel one: a widget that is
// both shows a reading direction here and would not there. A null widget gives false for all three
// flags.
TLayout_Class Layout_Class_Of(const QWidget* ctrl)
{
    if (!ctrl) return {};
    // These four classes must stay the same as those in Caption_Of and Set_Caption_Of, or the
    // dialog would offer a caption that cannot be read or stored.
    if (qobject_cast<const QPushButton*>(ctrl) || qobject_cast<const TRadioGroup*>(ctrl)
        || qobject_cast<const QCheckBox*>(ctrl) || qobject_cast<const TLabel*>(ctrl))
        return {.Handled = true, .Has_Caption = true, .Shows_Direction = true};
    if (qobject_cast<const TPn_Tbl*>(ctrl) || qobject_cast<const TZU_DATETIMEPICKER*>(ctrl))
        return {.Handled = true, .Has_Caption = false, .Shows_Direction = true};
    if (qobject_cast<const TPanel*>(ctrl)) return {.Handled = true, .Has_Caption = false, .Shows_Direction = false};
    if (qobject_cast<const TDBEdit*>(ctrl) || qobject_cast<const TMaskEdit*>(ctrl)
        || qobject_cast<const QComboBox*>(ctrl) || qobject_cast<const TDateTimePicker*>(ctrl))
        return {.Handled = true, .Has_Caption = false, .Shows_Direction = true};
    return {.Handled = false, .Has_Caption = false, .Shows_Direction = true};
}

QString Caption_Of(const QWidget* ctrl)
{
    if (auto* b = qobject_cast<const QPushButton*>(ctrl)) return b->text();
    if (auto* r = qobject_cast<const TRadioGroup*>(ctrl)) return r->title();
    if (auto* c = qobject_cast<const QCheckBox*>(ctrl)) return c->text();
    if (auto* l = qobject_cast<const TLabel*>(ctrl)) return l->Caption();
    return {};
}

// A widget of another class, or null, is left as it is.
void Set_Caption_Of(QWidget* ctrl, const QString& caption)
{
    if (auto* b = qobject_cast<QPushButton*>(ctrl)) b->setText(caption);
    else if (auto* r = qobject_cast<TRadioGroup*>(ctrl)) r->setTitle(caption);
    else if (auto* c = qobject_cast<QCheckBox*>(ctrl)) c->setText(caption);
    else if (auto* l = qobject_cast<TLabel*>(ctrl)) l->Set_Caption(caption);
}

// TPanel is asked first because it keeps its colour itself; the others are read from the palette.
// A null widget gives an invalid QColor.
QColor Ctrl_Color_Of(const QWidget* ctrl)
{
    if (!ctrl) return {};
    if (auto* panel = qobject_cast<const TPanel*>(ctrl)) return panel->Color();
    if (qobject_cast<const QAbstractScrollArea*>(ctrl) || qobject_cast<const QLineEdit*>(ctrl))
        return ctrl->palette().color(QPalette::Base);
    return ctrl->palette().color(QPalette::Window);
}

TBiDi_Flags BiDi_Of(const QWidget* ctrl)
{
    if (!ctrl) return {};
    // Qt sets WA_SetLayoutDirection when a widget is given a direction of its own. Without it the
    // direction is inherited, so both flags are true for a widget under a right-to-left parent.
    return {.RightToLeft = ctrl->layoutDirection() == Qt::RightToLeft,
            .ParentBiDi = !ctrl->testAttribute(Qt::WA_SetLayoutDirection)};
}

int Ctrl_Font_Index(const QWidget* ctrl, const TFont_List& fonts)
{
    if (!ctrl) return 0;
    const QFont f = ctrl->font();
    const QColor text = ctrl->palette().color(QPalette::WindowText);
    TFont_Desc desc;
    desc.Name = f.family();
    // Qt returns -1 for the unit a font was not set in. A font of 13 pixels gives Size 0 and
    // Height -13, and one of 10 points gives Size 10 and Height 0.
    desc.Size = f.pointSize() > 0 ? f.pointSize() : 0;
    desc.Height = f.pixelSize() > 0 ? -f.pixelSize() : 0;
    desc.Bold = f.bold();
    desc.Italic = f.italic();
    desc.Underline = f.underline();
    desc.Strike_Out = f.strikeOut();
    // Packs the colour with red in the lowest byte: pure red is 255 and pure blue is 255 shifted
    // by 16, which is 16711680.
    desc.Color = text.red() | (text.green() << 8) | (text.blue() << 16);
    desc.Charset = -1;  // matches nothing unless a font of the list shows the same
    for (int i = 0; i < fonts.Count(); ++i) {
        const TFont_Desc* item = fonts.Object(i);
        // The comparison is made on the converted QFont and QColor, since the descriptor fields
        // can differ for fonts that look the same. The loop does not stop at a match, so with
        // several equal fonts the last one supplies the values.
        if (item && To_QFont(*item) == f && To_QColor(item->Color) == text) {
            desc.Color = item->Color;
            desc.Height = item->Height;
            desc.Size = item->Size;
            desc.Pitch = item->Pitch;
            desc.Charset = item->Charset;
            desc.Pixels_Per_Inch = item->Pixels_Per_Inch;
        }
    }
    return Find_Font_Index(desc, fonts);
}

void Apply_Font_Desc(QWidget* ctrl, const TFont_Desc& font)
{
    if (!ctrl) return;
    ctrl->setFont(To_QFont(font));
    QPalette p = ctrl->palette();
    const QColor color = To_QColor(font.Color);
    // The text colour is set for the active and inactive states; the disabled state keeps the
    // colour it had.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    }
    ctrl->setPalette(p);
}

namespace {

// The function lives in a static local, which is created on first use and so does not depend on
// the order in which other statics are set up.
TChoose_Color_Fn& Color_Dialog()
{
    static TChoose_Color_Fn fn;
    return fn;
}

}  // namespace

void Set_Layout_Color_Dialog(TChoose_Color_Fn choose)
{
    Color_Dialog() = std::move(choose);
}

bool Choose_Layout_Color(QWidget* parent, QColor& color)
{
    if (Color_Dialog()) return Color_Dialog()(parent, color);
    const QColor chosen = QColorDialog::getColor(color, parent);
    // Qt returns an invalid colour when the dialog is cancelled, and the caller's colour then
    // stays unchanged.
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}
