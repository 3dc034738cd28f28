/*
 * Keeps one printer backend for the process, made on first use and swapped under the same mutex,
 * and one print job name per thread, which scope objects replace on construction and put back on
 * destruction.
 */
#include "reports/output/printer_backend.h"

#include <mutex>
#include <utility>

namespace {

std::mutex backend_mutex;
std::unique_ptr<TPrinter_Backend> installed_backend;
thread_local QString job_name;

}  // namespace

TPrinter_Backend& Printer_Backend()
{
    std::lock_guard lock(backend_mutex);
    if (!installed_backend) installed_backend = Make_Cups_Printer_Backend();
    // The lock ends here, so the reference holds only as long as that backend object lives.
    return *installed_backend;
}

std::unique_ptr<TPrinter_Backend> Set_Printer_Backend(std::unique_ptr<TPrinter_Backend> backend)
{
    std::lock_guard lock(backend_mutex);
    std::swap(installed_backend, backend);
    return backend;
}

TPrint_Job_Name::TPrint_Job_Name(const QString& name) : previous_(std::exchange(job_name, name)) {}

TPrint_Job_Name::~TPrint_Job_Name()
{
    job_name = previous_;
}

QString TPrint_Job_Name::Current()
{
    return job_name.isEmpty() ? QStringLiteral("QV_WOLK") : job_name;
}
