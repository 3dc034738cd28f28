#include "dictionary/ui/panel_ctrls.h"

#include "foundation/widgets/std_controls.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The lists of a container live in a plain child object, so that clearing the container's
// controls keeps them and freeing the container frees them.
class TPanel_Lists_Holder : public QObject {
public:
    explicit TPanel_Lists_Holder(QObject* parent) : QObject(parent) { setObjectName(Holder_Name()); }
    static QString Holder_Name() { return u"qv_panel_lists"_s; }
    TPanel_Lists Lists;
};

QWidget* Ctrls_Host(QWidget* container)
{
    if (auto* box = qobject_cast<TScrollBox*>(container)) return box->Content();
    return container;
}

}  // namespace

void Free_Child_Ctrls(QWidget* container)
{
    if (!container) return;
    QWidget* host = Ctrls_Host(container);
    if (!host) return;
    const QList<QWidget*> children = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Last to first; a child freed by an earlier one (its owner) is skipped.
    QList<QPointer<QWidget>> guarded;
    guarded.reserve(children.size());
    for (QWidget* w : children) guarded.append(w);
    for (auto it = guarded.crbegin(); it != guarded.crend(); ++it)
        if (QWidget* w = it->data()) delete w;
}

TPanel_Lists& Panel_Lists_Of(QWidget* container)
{
    const QList<QObject*> found = container->findChildren<QObject*>(TPanel_Lists_Holder::Holder_Name(),
                                                                      Qt::FindDirectChildrenOnly);
    for (QObject* o : found)
        if (auto* holder = dynamic_cast<TPanel_Lists_Holder*>(o)) return holder->Lists;
    return (new TPanel_Lists_Holder(container))->Lists;
}

TPanel_Lists_Scope::TPanel_Lists_Scope(QWidget* container)
    : old_default_(Default_Value_List), old_must_(Must_Field_List)
{
    TPanel_Lists& lists = Panel_Lists_Of(container);
    lists.Default_Values.Clear();
    lists.Must_Fields.Clear();
    Default_Value_List = &lists.Default_Values;
    Must_Field_List = &lists.Must_Fields;
}

TPanel_Lists_Scope::~TPanel_Lists_Scope()
{
    Default_Value_List = old_default_;
    Must_Field_List = old_must_;
}
