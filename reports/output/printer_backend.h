#pragma once

// The printers a report run reaches: the process's current printer (first the system's default
// queue), whether a queue exists, and printing pages with copies.

#include "reports/engine/report_pages.h"

#include <QString>
#include <QStringList>

#include <memory>

// The pseudo-printer that asks for a PDF file name; never remembered as the report printer.
inline const QString Pdf_Printer_Name = QStringLiteral("Microsoft Print to PDF");

class TPrinter_Backend {
public:
    virtual ~TPrinter_Backend() = default;
    virtual QString Current_Printer() const = 0;     // empty: no printer at all
    // The printer selected by name; empty while the current printer is the default queue.
    virtual QString Selected_Printer() const { return Current_Printer(); }
    // False (nothing changes) when unknown; an empty name goes back to the default queue.
    virtual bool Select_Printer(const QString& name) = 0;
    virtual bool Printer_Exists(const QString& name) const = 0;
    virtual QStringList Printer_Names() const = 0;  // the queues; not the PDF pseudo-printer
    // Prints on the named queue (the current one when empty); returns only when the printer
    // took every copy, and raises EDrxError naming the printer and the reason otherwise.
    virtual void Print(const TReport_Pages& pages, const QString& printer, int copies) = 0;
    // Whether the print server holds a job of this name that this user submitted, waiting or in
    // its history, on any of its queues; raises EDrxError with the reason when it cannot tell.
    virtual bool Job_Submitted(const QString& job_name) const = 0;
};

// The name of the jobs printed on this thread while one lives ("QV_WOLK" otherwise). Nests.
class TPrint_Job_Name {
public:
    explicit TPrint_Job_Name(const QString& name);
    ~TPrint_Job_Name();
    TPrint_Job_Name(const TPrint_Job_Name&) = delete;
    TPrint_Job_Name& operator=(const TPrint_Job_Name&) = delete;
    static QString Current();

private:
    QString previous_;
};

// How long the CUPS backend waits for the print server at each step (connect, request, answer).
inline constexpr int Cups_Timeout_Ms = 5000;

// CUPS through libcups, on the server libcups names (CUPS_SERVER, client.conf), read again at
// every call. The current printer is the one selected, else the server's default destination,
// asked at every call; names match the queues without regard to case. The pages go to the queue
// as one PDF job with the CUPS "copies" option; a print counts only when CUPS answered with a
// job id and no IPP error. Jobs are looked for by name among the user's jobs on every queue. The
// PDF pseudo-printer can be selected but not printed on here: only the desktop's setup dialog
// prints it, to a file it asks for.
std::unique_ptr<TPrinter_Backend> Make_Cups_Printer_Backend(int Timeout_Ms = Cups_Timeout_Ms);

// The process's backend (the CUPS one until another is installed).
TPrinter_Backend& Printer_Backend();
// Installs a backend (nullptr: back to the CUPS one); returns the one installed before.
std::unique_ptr<TPrinter_Backend> Set_Printer_Backend(std::unique_ptr<TPrinter_Backend> backend);
