#include "dictionary_modules.h"

#include "module_factories.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"

void Install_Dictionary_Modules()
{
    // Owned by the window's unique_ptr alone, as the kind module is.
    Set_Dm_Values_Factory([](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<TDm_Values>(); });
    // The screen engine is owned by the server data module's unique_ptr alone.
    Set_Screen_Engine_Factory(Dictionary_Screen_Engine_Factory());
}

TModule_Factory Dictionary_Screen_Engine_Factory()
{
    return [](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<TFrmManagScreen>(); };
}
