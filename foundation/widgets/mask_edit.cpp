#include "foundation/widgets/mask_edit.h"

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::Set_Edit_Mask(const QString& edit_mask)
{
    edit_mask_ = edit_mask;
    mask_ = Translate_Edit_Mask(edit_mask);
    setInputMask(mask_.Input_Mask);
}

QString TMaskEdit::Text() const
{
    if (mask_.Input_Mask.isEmpty() || mask_.Save_Literals) return text();
    return Strip_Mask_Literals(mask_, displayText());
}
