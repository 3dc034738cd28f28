/*
 * Stands in for the printing layer by keeping jobs and selections in lists that a test can
 * inspect. Print() settles the printer, checks that it exists and lets Refuse object before it
 * records the job; the scope class swaps the fake in and out.
 */
#include "tests/support/fake_printer_backend.h"

#include "foundation/util/drx_error.h"

#include <algorithm>

bool TFake_Printer_Backend::Select_Printer(const QString& name)
{
    // Noted before the check, so failed selections are listed too.
    Selections << name;
    if (!Printer_Exists(name)) return false;
    Current = name;
    return true;
}

bool TFake_Printer_Backend::Printer_Exists(const QString& name) const
{
    return name == Pdf_Printer_Name || Printers.contains(name, Qt::CaseInsensitive);
}

void TFake_Printer_Backend::Print(const TReport_Pages& pages, const QString& printer, int copies)
{
    TJob job{printer.isEmpty() ? Current : printer, copies, pages, TPrint_Job_Name::Current()};
    if (job.Printer.isEmpty()) throw EDrxError(QStringLiteral("no printer to print the report on"));
    if (!Printer_Exists(job.Printer)) throw EDrxError(QStringLiteral("printing on %1: no such printer").arg(job.Printer));
    // A throw from Refuse leaves Jobs unchanged, so Job_Submitted() does not find the refused job.
    if (Refuse) Refuse(job);
    Jobs.push_back(std::move(job));
}

bool TFake_Printer_Backend::Job_Submitted(const QString& job_name) const
{
    if (!Unanswered.isEmpty()) throw EDrxError(Unanswered);
    return std::any_of(Jobs.begin(), Jobs.end(), [&](const TJob& job) { return job.Name == job_name; });
}

TFake_Printer_Scope::TFake_Printer_Scope()
{
    auto fake = std::make_unique<TFake_Printer_Backend>();
    // Taken before the move below, which leaves the local pointer empty.
    fake_ = fake.get();
    previous_ = Set_Printer_Backend(std::move(fake));
}

TFake_Printer_Scope::~TFake_Printer_Scope()
{
    Set_Printer_Backend(std::move(previous_));
}
