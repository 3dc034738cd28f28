#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>

// A method pointer: the object that carries the handler and the handler's code. Calling an
// empty one does nothing.
template <typename... Args>
struct TEv_Method {
    QPointer<QObject> Object;
    std::function<void(Args...)> Code;

    explicit operator bool() const { return static_cast<bool>(Code); }
    void operator()(Args... args) const
    {
        if (Code) Code(args...);
    }
    void Set(QObject* object, std::function<void(Args...)> code)
    {
        Object = object;
        Code = std::move(code);
    }
    void Clear()
    {
        Object = nullptr;
        Code = nullptr;
    }
};

// Handlers of controls and grids: the sender and the event's own arguments in order.
using TEv_Event = TEv_Method<QObject*, const QVariantList&>;

// An event handler of the forms' controls, called with the control that raises it.
using TNotify_Event = std::function<void(QObject* sender)>;
// A key handler of a control: the control, the key and the modifiers.
using TKey_Event = std::function<void(QObject* sender, int key, Qt::KeyboardModifiers modifiers)>;

// The handlers the form setup gives every window; empty until their owners fill them.
// The screen engine's grid title click (sender the grid; arguments the column index).
extern TEv_Event Ev_DBGrid1TitleClick;
// The shortcut form's key handler (sender the window; arguments the key and the modifiers as
// integers).
extern TEv_Event Ev_ShrctFormKeyDown;
// The shortcut form's click of picture buttons in design-key mode (sender the button).
extern TEv_Event Ev_Design_Shtct_Click;
// The shortcut form's double click of a "StatusBar1" (sender the status bar).
extern TEv_Event Ev_Fix_loc_on_status_bar_Click;
