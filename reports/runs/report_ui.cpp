#include "reports/runs/report_ui.h"

#include "foundation/log/operator_messages.h"

namespace {
std::unique_ptr<TReport_Ui>& Installed()
{
    static std::unique_ptr<TReport_Ui> ui;
    return ui;
}
}  // namespace

TReport_Ui* Report_Ui()
{
    // The process flag: the desktop also sets In_Service_Mode once initialised.
    if (Run_As_Service) return nullptr;
    return Installed().get();
}

std::unique_ptr<TReport_Ui> Set_Report_Ui(std::unique_ptr<TReport_Ui> ui)
{
    std::swap(Installed(), ui);
    return ui;
}
