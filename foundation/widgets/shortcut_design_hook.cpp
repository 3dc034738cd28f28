/*
 * Holds one designer function for the whole program; Design_Shortcut returns true after calling
 * it, whatever the designer did.
 */
#include "foundation/widgets/shortcut_design_hook.h"

#include <utility>

namespace {
TDesign_Shortcut_Fn design_shortcut;
}  // namespace

void Set_Design_Shortcut_Hook(TDesign_Shortcut_Fn hook) { design_shortcut = std::move(hook); }

bool Design_Shortcut(QWidget* button, const QString& global_name)
{
    // Calling an empty std::function would throw.
    if (!design_shortcut) return false;
    design_shortcut(button, global_name);
    return true;
}
