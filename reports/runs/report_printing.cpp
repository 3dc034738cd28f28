/*
 * Chooses the queue for a report run, prints on it and decides how failures surface.
 * TRun_Printer_Selection selects a queue, and Print_Report_Pages resolves the final target and
 * passes the pages to the backend. A per-thread counter kept by TReport_Failures_Raise switches
 * both between two behaviours: telling the operator and using the current printer instead, or
 * raising and keeping to the printer asked for.
 */
#include "reports/runs/report_printing.h"

#include "reports/output/printer_backend.h"
#include "reports/runs/report_runs.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {
// A count rather than a flag, so the end of an inner scope does not switch raising off for the
// outer one.
thread_local int raising_runs = 0;
}  // namespace

TReport_Failures_Raise::TReport_Failures_Raise()
{
    ++raising_runs;
}

TReport_Failures_Raise::~TReport_Failures_Raise()
{
    --raising_runs;
}

bool TReport_Failures_Raise::Active()
{
    return raising_runs > 0;
}

void Tell_Run_Failure(const QString& text)
{
    if (TReport_Failures_Raise::Active()) throw EDrxError(text);
    Show_Or_Log_Msg(text);
}

void Tell_Printer_Not_Found(const QString& name)
{
    Show_Or_Log_Msg(Translate(u"Printer not found"_s) + u' ' + name);
}

void Remember_Report_Printer()
{
    if (!Report_Printer_Name.isEmpty()) return;
    const QString current = Printer_Backend().Current_Printer();
    // With the pseudo-printer current the name stays empty, so a later call can still take a real
    // one.
    if (current != Pdf_Printer_Name) Report_Printer_Name = current;
}

QString Preselected_Report_Printer()
{
    if (Print_To_Pdf_Request) {
        Print_To_Pdf_Request = false;
        return Pdf_Printer_Name;
    }
    if (!Report_Printer_Name.isEmpty()) return Report_Printer_Name;
    return Printer_Backend().Current_Printer();
}

void TRun_Printer_Selection::Select(const QString& Output_Name)
{
    TPrinter_Backend& printers = Printer_Backend();
    const QString name = Trim_Both(Output_Name);
    if (name.size() >= 2) {
        // Read before the selection changes. The destructor puts it back even when the new name
        // could not be selected.
        previous_ = printers.Selected_Printer();
        restore_ = true;
        if (!printers.Select_Printer(name)) {
            // A run whose failures raise hears the backend's reason when it prints there.
            if (!TReport_Failures_Raise::Active()) Tell_Printer_Not_Found(name);
            told_missing_ = true;
        }
        return;
    }
    const QString report_printer = Trim_Both(Get_Ini(u"GENERAL"_s, u"REPORT_PRINTER"_s));
    // The Select_Printer call in this condition does the selecting, so Active() must come after
    // it: in front, the configured printer would be selected only while failures raise.
    if (report_printer.size() >= 2 && report_printer.toUpper() != u"DEF"_s && !printers.Select_Printer(report_printer) &&
        TReport_Failures_Raise::Active())
        unselected_report_printer_ = report_printer;
}

TRun_Printer_Selection::~TRun_Printer_Selection()
{
    // an empty one: back to the default queue
    if (!restore_) return;
    // A destructor must not let an exception out, as that would end the process, so a failure is
    // only logged.
    try {
        Printer_Backend().Select_Printer(previous_);
    } catch (...) {
        Write_Err_Log(u"Report printer "_s + previous_ + u" not selected again: "_s + Current_Exception_Log_Text(), 0);
    }
}

QString Print_Report_Pages(const TReport_Pages& pages, const QString& printer, int copies,
                           const QString& Report_Name, const QString& Asked_Name, bool Told)
{
    TPrinter_Backend& printers = Printer_Backend();
    const QString asked = Trim_Both(printer);
    QString target = asked;
    if (TReport_Failures_Raise::Active()) {
        // Where it was asked or nowhere: no other printer takes its place, the backend says why.
        if (target.isEmpty()) target = Trim_Both(Asked_Name);
        if (target.isEmpty()) target = printers.Current_Printer();
    } else {
        // With "Q1" missing and "Q2" current, the operator hears of Q1, the pages go to Q2 and
        // "Q2" is returned. Without a current printer the target goes back to "Q1" for the final
        // attempt.
        if (!target.isEmpty() && target != Pdf_Printer_Name && !printers.Printer_Exists(target)) {
            if (!Told) Tell_Printer_Not_Found(target);
            Told = true;
            target.clear();
        }
        if (target.isEmpty()) target = printers.Current_Printer();
        if (target.isEmpty()) {
            if (!Told) Tell_Printer_Not_Found(Asked_Name);
            // Nothing to print on: the backend's attempt names the reason (no such queue, no server,
            // no default) and raises.
            target = asked.isEmpty() ? Trim_Both(Asked_Name) : asked;
        }
    }
    if (target == Pdf_Printer_Name)
        throw EDrxError(u"Report "_s + Report_Name + u" not printed: the printer "_s + Pdf_Printer_Name +
                        u" asks for a file name"_s);
    printers.Print(pages, target, copies);
    return target;
}
