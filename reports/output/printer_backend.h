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
    virtual bool Select_Printer(const QString& name) = 0;  // false (nothing changes) when unknown
    virtual bool Printer_Exists(const QString& name) const = 0;
    virtual QStringList Printer_Names() const = 0;  // the queues; not the PDF pseudo-printer
    // Prints on the named queue (the current one when empty); raises EDrxError on failure.
    virtual void Print(const TReport_Pages& pages, const QString& printer, int copies) = 0;
};

// CUPS through Qt's print support. The current printer starts as the default queue (empty when
// there is none); names match the queues without regard to case. The PDF pseudo-printer can be
// selected but not printed on here: only the desktop's setup dialog prints it, to a file it asks for.
std::unique_ptr<TPrinter_Backend> Make_Qt_Printer_Backend();

// The process's backend (the Qt one until another is installed).
TPrinter_Backend& Printer_Backend();
// Installs a backend (nullptr: back to the Qt one); returns the one installed before.
std::unique_ptr<TPrinter_Backend> Set_Printer_Backend(std::unique_ptr<TPrinter_Backend> backend);
