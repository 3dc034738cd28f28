#pragma once

#include "foundation/forms/form_handlers.h"

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// The screen's size in pixels, taken when the first form is set up (0 before); tests set them.
extern int Screen_Width;
extern int Screen_Height;

// The common start of a form or of any container of controls: translation, reading direction,
// scaling by Display_Factor, fonts, picture buttons, grids, status bars, the saved placement.
// Recursive for nested containers; errors of a control end it where it got to.
void Setup_Form(QWidget* container);
// Setup_Form with every error swallowed. The forms call this one.
void Setup_Form_Safe(QWidget* container);
// The control's caption translated and its reading direction set from Rtl_Mode.
void Set_Caption_And_BiDi(QWidget* control);
// The data sets of a form opened (as a data module's), then Setup_Form_Safe.
void Open_Form_Datasets(QWidget* form);
// Mirrors and scales the children of a container filled at run time; designed_rtl says in which
// direction its content was designed.
void Align_Control(QWidget* container, bool designed_rtl);
// Fits the grids to their containers, through page controls, tab controls (their tab texts
// translated first), panels and group boxes.
void Align_Child_Controls(QWidget* container);
// "M" restores the saved placement (GENERAL/"FRM_LOC_" + name), "N" makes the form a normal
// window; then Align_Child_Controls. A malformed saved value raises EDrxError.
void Load_Form_Location(QWidget* form, const QString& mode);

// The handlers of a form beside those of its controls. OnResize is called with the form after
// its children have been laid out anew. While Key_Preview is set, OnKeyDown hears every key
// pressed in the window (sender the form; arguments the key and the modifiers as integers)
// before the control with the focus gets it; the key then goes on to the control.
class TForm_Events : public QObject {
    Q_OBJECT
public:
    explicit TForm_Events(QWidget* form);

    TNotify_Event OnResize;
    bool Key_Preview = false;
    TEv_Event OnKeyDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
};

// The form's handlers, made on first use (null for no widget).
TForm_Events* Form_Events(QWidget* form);
