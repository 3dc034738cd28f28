/*
 * Gives a QWidget settable notify handlers without subclassing it. Set_Widget_Event creates a hub
 * as a child of the widget for the first handler, and later calls find it again through Hub_Of.
 * The hub turns the widget's change signal and the focus and mouse events it filters into Fire,
 * which runs the stored handler under Run_Guarded. The filter returns false on every path, so
 * focus and mouse handlers run before the widget handles the event itself.
 */
#include "foundation/widgets/widget_events.h"

#include "foundation/log/operator_messages.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/std_controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr int Event_Count = 6;

// One per widget that has a handler: it holds them and watches the widget's events.
class TEvent_Hub : public QObject {
public:
    explicit TEvent_Hub(QWidget* widget) : QObject(widget), widget_(widget)
    {
        setObjectName(u"Widget_Event_Hub"_s);
        widget->installEventFilter(this);
        const auto changed = [this] { Fire(TWidget_Event::OnChange); };
        // The first match wins, so a TDBEdit reports through its own Changed and not through
        // textChanged as well.
        if (auto* edit = qobject_cast<TDBEdit*>(widget)) connect(edit, &TDBEdit::Changed, this, changed);
        else if (auto* picker = qobject_cast<TDateTimePicker*>(widget))
            connect(picker, &TDateTimePicker::Changed, this, changed);
        else if (auto* line = qobject_cast<QLineEdit*>(widget)) connect(line, &QLineEdit::textChanged, this, changed);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            connect(button, &QAbstractButton::toggled, this, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
        else if (auto* radio = qobject_cast<TRadioGroup*>(widget))
            connect(radio, &TRadioGroup::Item_Index_Changed, this, changed);
        // The items of a radio group take the clicks meant for the group.
        if (qobject_cast<TRadioGroup*>(widget))
            for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
    }

    std::array<TNotify_Event, Event_Count> Handlers;
    bool Has(TWidget_Event event) const { return static_cast<bool>(Handlers[static_cast<std::size_t>(event)]); }

    void Fire(TWidget_Event event)
    {
        // The copy keeps the callable alive while it runs, even if the handler replaces its own
        // slot through Set_Widget_Event.
        const TNotify_Event handler = Handlers[static_cast<std::size_t>(event)];
        if (!handler) return;
        QWidget* sender = widget_;
        Run_Guarded([&] { handler(sender); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Items added after the hub was made get the filter here; the constructor reaches only
        // those already present.
        if (event->type() == QEvent::ChildAdded && watched == widget_ && qobject_cast<TRadioGroup*>(widget_)) {
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
            return false;
        }
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::FocusIn) {
            // The focus leaves or enters the widget with its children (a radio group's items),
            // not when the window or a popup takes it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
            // At FocusOut Qt already reports the new focus widget. Going from one radio item to
            // another, focus is inside and differs from watched, so OnExit stays silent; the
            // FocusIn that follows finds focus_inside_ still true and skips OnEnter.
            const QWidget* focus = QApplication::focusWidget();
            const bool inside = focus && (focus == widget_ || widget_->isAncestorOf(focus));
            if (event->type() == QEvent::FocusOut && !(inside && focus != watched)) {
                focus_inside_ = false;
                Fire(TWidget_Event::OnExit);
            } else if (event->type() == QEvent::FocusIn && !focus_inside_) {
                focus_inside_ = true;
                Fire(TWidget_Event::OnEnter);
            }
            return false;
        }
        const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
        if (!mouse) return false;
        if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonDblClick) return false;
        const bool has = event->type() == QEvent::MouseButtonRelease
                             ? Has(TWidget_Event::OnMouseUp) || Has(TWidget_Event::OnClick)
                             : Has(TWidget_Event::OnDblClick);
        if (!has) return false;
        // Qt sends press, release, double click, release, so with all three handlers set a left
        // double click fires OnMouseUp, OnClick, OnDblClick, OnMouseUp, OnClick.
        if (event->type() == QEvent::MouseButtonDblClick) {
            Fire(TWidget_Event::OnDblClick);
        } else {
            Fire(TWidget_Event::OnMouseUp);
            if (mouse->button() == Qt::LeftButton) Fire(TWidget_Event::OnClick);
        }
        return false;
    }


private:
    QWidget* widget_;
    bool focus_inside_ = false;
};

// TEvent_Hub has no Q_OBJECT, so the type alone would match any QObject and the name singles out
// the hub. Searching direct children only keeps a nested control's hub from being taken for its
// container's.
TEvent_Hub* Hub_Of(const QWidget* widget)
{
    return widget ? widget->findChild<TEvent_Hub*>(u"Widget_Event_Hub"_s, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

void Set_Widget_Event(QWidget* widget, TWidget_Event event, TNotify_Event handler)
{
    if (!widget) return;
    TEvent_Hub* hub = Hub_Of(widget);
    if (!hub) {
        if (!handler) return;
        hub = new TEvent_Hub(widget);
    }
    hub->Handlers[static_cast<std::size_t>(event)] = std::move(handler);
    // A mouse event the widget does not take goes no further than a widget that answers it:
    // its parents' handlers do not answer it again.
    const bool answers_mouse = hub->Has(TWidget_Event::OnClick) || hub->Has(TWidget_Event::OnMouseUp) ||
                               hub->Has(TWidget_Event::OnDblClick);
    // Recomputed on each call, so clearing the last mouse handler lets events propagate again.
    widget->setAttribute(Qt::WA_NoMousePropagation, answers_mouse);
}

TNotify_Event Widget_Event(const QWidget* widget, TWidget_Event event)
{
    const TEvent_Hub* hub = Hub_Of(widget);
    return hub ? hub->Handlers[static_cast<std::size_t>(event)] : TNotify_Event();
}

void Fire_Widget_Event(QWidget* widget, TWidget_Event event)
{
    if (TEvent_Hub* hub = Hub_Of(widget)) hub->Fire(event);
}

// An empty handler gives an empty result, which clears the slot in Set_Widget_Event. Ownership is
// noted at conversion: a handler that had an Object is skipped once Object tests null, while one
// without an Object runs regardless.
TNotify_Event Notify_Of(const TEv_Event& handler)
{
    if (!handler) return {};
    const bool owned = handler.Object != nullptr;
    return [handler, owned](QObject* sender) {
        if (!owned || handler.Object) handler(sender, {});
    };
}
