#pragma once

#include "foundation/forms/edit_mask.h"
#include "foundation/forms/form_handlers.h"

#include <QLineEdit>
#include <QString>

// A line edit with an edit mask of the platform ("mask;save literals;blank"). Text() keeps
// the literal characters when the mask's second field says so and drops them when it is 0;
// blanks are dropped either way. setText takes a text with or without the literals.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    QString Edit_Mask() const { return edit_mask_; }
    void Set_Edit_Mask(const QString& edit_mask);  // empty: no mask
    QString Text() const;
    QString Edit_Text() const { return displayText(); }  // as shown, blanks included

    // The handlers a screen gives the edit, called with the edit: a click, a double click, the
    // focus leaving it for another control of its window, a key released.
    TNotify_Event OnClick;
    TNotify_Event OnDblClick;
    TNotify_Event OnExit;
    TKey_Event OnKeyUp;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString edit_mask_;
    TInput_Mask mask_;
};
