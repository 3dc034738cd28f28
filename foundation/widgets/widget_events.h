#pragma once

// Handlers hung on any widget by name of event, for the controls built at run time: a click,
// a double click, the mouse released, the focus leaving or entering, a change of the value.
// A widget of its own with a handler member of that name (TMaskEdit::OnExit, TSlctAdo, the
// picture buttons) keeps using its member; these serve the others.

#include "foundation/forms/form_handlers.h"

class QWidget;

enum class TWidget_Event { OnClick, OnDblClick, OnMouseUp, OnExit, OnEnter, OnChange };

// Sets (an empty function removes) the widget's handler of the event. Each runs with the
// widget as sender; an exception it raises is reported and does not leave the event.
// OnChange follows the widget's change signal: a check box's or radio group's state, a
// combo box's current index, an edit's text (a data edit's Changed), a picker's Changed.
void Set_Widget_Event(QWidget* widget, TWidget_Event event, TNotify_Event handler);
// The handler set for the event; empty when none.
TNotify_Event Widget_Event(const QWidget* widget, TWidget_Event event);

// Calls the handler set for the event, as the widget would (tests and forwarding handlers).
void Fire_Widget_Event(QWidget* widget, TWidget_Event event);

// A copy of an engine handler as a widget's handler, taken now: a handler installed later
// does not reach the widget. Empty when the handler is empty; calls nothing once the
// handler's object is gone.
TNotify_Event Notify_Of(const TEv_Event& handler);
