/*
 * Switches the controls in a widget tree on or off, choosing by type what that means for each
 * child. Set_Ctrls_Enabled goes through the direct children and calls itself for containers;
 * Set_Panel_Enabled sets the panel's own state and colour, then hands its contents over.
 */
#include "ctrls_enabled.h"

#include "zu_pic_btn.h"

#include <QColor>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

#include <cstring>

namespace {

// The first Qt class of a widget's class chain (our own classes begin with "T").
const char* Qt_Class_Name(const QWidget* w)
{
    const QMetaObject* mo = w->metaObject();
    while (mo->superClass() && mo->className()[0] != 'Q') mo = mo->superClass();
    return mo->className();
}

// Panels and other areas that hold controls: plain widgets and frames (our own panels
// included), group boxes, tab and stacked pages, scroll areas and splitters.
bool Is_Container(const QWidget* w)
{
    // Compared by exact name, because a cast would also accept derived Qt classes: a QLabel is a
    // QFrame but holds no controls.
    static const char* const Containers[] = {"QWidget", "QFrame", "QGroupBox", "QTabWidget",
                                             "QStackedWidget", "QScrollArea", "QSplitter"};
    const char* name = Qt_Class_Name(w);
    for (const char* c : Containers)
        if (std::strcmp(name, c) == 0) return true;
    return false;
}

}  // namespace

void Set_Ctrls_Enabled(QWidget* container, bool enabled)
{
    if (!container) return;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        if (auto* pic = qobject_cast<TZU_PIC_BTN*>(w)) {
            pic->setEnabled(enabled);
            if (pic->Btn_Kind == QLatin1String("OK") && pic->BTN_STANDART) pic->setDefault(enabled);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The edit stays enabled and keeps its other focus bits, so one that takes focus by
            // click still does. Enabling adds the tab stop even if the edit had none before.
            const Qt::FocusPolicy policy = edit->focusPolicy();
            edit->setFocusPolicy(enabled ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                         : Qt::FocusPolicy(policy & ~Qt::TabFocus));
            edit->setReadOnly(!enabled);
        } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
            w->setEnabled(enabled);
        } else if (Is_Container(w)) {
            Set_Ctrls_Enabled(w, enabled);
            w->setEnabled(enabled);
        }
    }
}

void Set_Panel_Enabled(QWidget* panel, bool enabled)
{
    if (!panel) return;
    panel->setEnabled(enabled);
    QPalette palette = panel->palette();
    // Without a colour group the colour applies to the active, inactive and disabled groups alike.
    palette.setColor(QPalette::WindowText, enabled ? QColor(Qt::black) : QColor(128, 128, 128));
    panel->setPalette(palette);
    Set_Ctrls_Enabled(panel, enabled);
}
