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
    if (In_Service_Mode) return nullptr;
    return Installed().get();
}

std::unique_ptr<TReport_Ui> Set_Report_Ui(std::unique_ptr<TReport_Ui> ui)
{
    std::swap(Installed(), ui);
    return ui;
}
