/*
 * Keeps window makers by name in one sorted map and builds a window from them on request, with the
 * process lock held for each access to the map.
 */
#include "app/tour/window_registry.h"

#include "foundation/util/process_lock.h"

#include <QMap>

namespace {

QMap<QString, TWindow_Maker>& Makers()
{
    static QMap<QString, TWindow_Maker> makers;
    return makers;
}

}  // namespace

void Register_Window(const QString& name, TWindow_Maker maker)
{
    TProcess_Guard guard(Process_Lock());
    Makers().insert(name, std::move(maker));
}

QStringList Registered_Windows()
{
    TProcess_Guard guard(Process_Lock());
    return Makers().keys();
}

std::unique_ptr<QWidget> Make_Registered_Window(const QString& name)
{
    TWindow_Maker maker;
    {
        // The lock covers only the copying of the maker; the maker itself runs without it.
        TProcess_Guard guard(Process_Lock());
        maker = Makers().value(name);
    }
    if (!maker) return nullptr;
    std::unique_ptr<QWidget> window = maker();
    if (window) window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}
