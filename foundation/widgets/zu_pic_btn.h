#pragma once

#include "foundation/forms/form_handlers.h"

#include <QPushButton>
#include <QString>

// The command button of the forms: 75x25, hand cursor, no caption at creation; the button with
// the keyboard focus is shown bold and underlined. A standard button of kind "OK" is the form's
// default button while it is enabled.
class TZU_PIC_BTN : public QPushButton {
    Q_OBJECT
public:
    explicit TZU_PIC_BTN(QWidget* parent = nullptr);

    QString Btn_Kind;
    bool BTN_STANDART = true;
    // Called with the button on every click (after the clicked signal's slots).
    TNotify_Event OnClick;
    // Kept for the form setup; the button never calls it itself.
    TNotify_Event OnDblClick;

    // The picture of a kind: Pic_Dir + "\" + kind + ".Bmp", found without regard to case, by its
    // name on disk; empty when there is no such file.
    static QString Glyph_File(const QString& kind);
    // Loads the kind's picture as the button's glyph (a bitmap as wide as 2 to 4 squares holds
    // the normal and the disabled image first); false when there is none to load.
    bool Load_Glyph(const QString& kind);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A button of a window's button row: named, captioned, of the kind, at left and 8 from the top,
// 25 high.
TZU_PIC_BTN* New_Pic_Button(QWidget* parent, const QString& name, const QString& caption, const QString& kind,
                            int left, int width = 90);
