/*
 * Adds a platform-style edit mask and replaceable event handlers to a line edit; each event goes
 * through QLineEdit first, so a handler sees the edit already updated.
 */
#include "foundation/widgets/mask_edit.h"

#include "foundation/log/operator_messages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// A copy runs, so that a handler may replace itself; nothing it raises leaves the event.
void Call(const TNotify_Event& handler, QObject* sender)
{
    if (handler) {
        const TNotify_Event h = handler;
        Run_Guarded([&] { h(sender); });
    }
}

}  // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

// Keeps the mask as given for Edit_Mask and its translated form for QLineEdit and Text.
void TMaskEdit::Set_Edit_Mask(const QString& edit_mask)
{
    edit_mask_ = edit_mask;
    mask_ = Translate_Edit_Mask(edit_mask);
    setInputMask(mask_.Input_Mask);
}

// Literals are stripped from the displayed text, because text() has already lost the blanks and
// its characters no longer line up with the mask.
QString TMaskEdit::Text() const
{
    if (mask_.Input_Mask.isEmpty() || mask_.Save_Literals) return text();
    return Strip_Mask_Literals(mask_, displayText());
}

// A press dragged off the edit before release is no click.
void TMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Call(OnClick, this);
}

void TMaskEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Call(OnDblClick, this);
}

void TMaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The focus going to another window or a popup does not leave the edit.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) Call(OnExit, this);
}

void TMaskEdit::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    // A key held down sends repeated releases; only the real one counts.
    if (OnKeyUp && !event->isAutoRepeat()) {
        const TKey_Event h = OnKeyUp;
        Run_Guarded([&] { h(this, event->key(), event->modifiers()); });
    }
}
