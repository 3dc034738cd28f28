#pragma once

// The printer side of a report run: the remembered report printer, the printer chosen for one
// run and selected back afterwards, and printing pages on a queue.

#include "reports/engine/report_pages.h"

#include <QString>

// Takes the current printer as Report_Printer_Name while that is empty, never the PDF
// pseudo-printer.
void Remember_Report_Printer();

// The printer a setup dialog would preselect: the PDF pseudo-printer on Print_To_Pdf_Request
// (which it clears), else Report_Printer_Name, else the current printer.
QString Preselected_Report_Printer();

// Selects the printers of a run on the system engine; the destructor selects a printer chosen
// by name back to the one before.
class TRun_Printer_Selection {
public:
    TRun_Printer_Selection() = default;
    ~TRun_Printer_Selection();
    TRun_Printer_Selection(const TRun_Printer_Selection&) = delete;
    TRun_Printer_Selection& operator=(const TRun_Printer_Selection&) = delete;

    // An output name of 2 or more characters selects that printer for the run ("Printer not
    // found" when it cannot); otherwise GENERAL/REPORT_PRINTER (2 or more characters, not
    // "DEF") is selected and kept.
    void Select(const QString& Output_Name);
    // Whether "Printer not found" was told for this run.
    bool Told_Missing() const { return told_missing_; }
    // While report failures raise: GENERAL/REPORT_PRINTER when it could not be selected, the
    // printer the run must print on rather than the current one.
    const QString& Unselected_Report_Printer() const { return unselected_report_printer_; }

private:
    bool restore_ = false;
    QString previous_;
    bool told_missing_ = false;
    QString unselected_report_printer_;
};

// Prints the pages on the printer (the current one when empty) with the copies. A named
// printer that does not exist is told and the current one takes its place; with no printer at
// all "Printer not found" + " " + Asked_Name is told (unless Told is set). Returns the printer
// printed on; whatever kept the pages from a printer raises EDrxError with the reason (the
// backend's, naming the printer). The PDF pseudo-printer asks for a file name, which no run
// without its dialog can answer: it raises too.
QString Print_Report_Pages(const TReport_Pages& pages, const QString& printer, int copies,
                           const QString& Report_Name, const QString& Asked_Name, bool Told = false);

// "Printer not found" + " " + name, through the translation and the operator message.
void Tell_Printer_Not_Found(const QString& name);

// While one lives on the thread, report runs raise their failures as EDrxError instead of
// telling or logging them (a missing project or report, a file that was not written, a job the
// printer refused), and print on the printer they were asked for or not at all: a printer not
// found is the backend's failure to print there. Its owner counts a report printed only when the
// run returned. Nests.
class TReport_Failures_Raise {
public:
    TReport_Failures_Raise();
    ~TReport_Failures_Raise();
    TReport_Failures_Raise(const TReport_Failures_Raise&) = delete;
    TReport_Failures_Raise& operator=(const TReport_Failures_Raise&) = delete;
    static bool Active();
};

// The operator message of a run's failure, or its EDrxError while report failures raise.
void Tell_Run_Failure(const QString& text);
