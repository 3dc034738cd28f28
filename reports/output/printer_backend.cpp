#include "reports/output/printer_backend.h"

#include <mutex>

namespace {

std::mutex backend_mutex;
std::unique_ptr<TPrinter_Backend> installed_backend;

}  // namespace

TPrinter_Backend& Printer_Backend()
{
    std::lock_guard lock(backend_mutex);
    if (!installed_backend) installed_backend = Make_Cups_Printer_Backend();
    return *installed_backend;
}

std::unique_ptr<TPrinter_Backend> Set_Printer_Backend(std::unique_ptr<TPrinter_Backend> backend)
{
    std::lock_guard lock(backend_mutex);
    std::swap(installed_backend, backend);
    return backend;
}
