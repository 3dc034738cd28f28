#include "report_modules.h"

#include "module_factories.h"

#include "reports/manage/rep_manage.h"

void Install_Report_Modules()
{
    // Owned by the server data module's unique_ptr alone.
    Set_Report_Manager_Factory([](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<Tfrm_rep_Manage>(); });
    Install_Rep_Manage_Hooks();
}
