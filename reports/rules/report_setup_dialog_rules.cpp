/*
 * Holds the choices of a print setup while they are edited and hands them back on request. The
 * constructor builds the printer list first, because the preselection is looked up in it. Accept
 * settles the file name from the current destination and printer, so Fill carries a matching name
 * only when called after it.
 */
#include "reports/rules/report_setup_dialog_rules.h"

#include "reports/output/printer_backend.h"
#include "reports/runs/report_printing.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

TReport_Setup_Presenter::TReport_Setup_Presenter(const TReport_Setup& setup)
    : report_name_(setup.Report_Name), destination_(setup.Destination)
{
    // Through the setter, so that a stored count below 1 becomes 1.
    Set_Copies(setup.Copies);
    TPrinter_Backend& backend = Printer_Backend();
    printers_ = backend.Printer_Names();
    if (!printers_.contains(Pdf_Printer_Name, Qt::CaseInsensitive)) printers_ << Pdf_Printer_Name;
    // A remembered printer that is no longer there: the current one.
    printer_ = Listed(Preselected_Report_Printer());
    if (printer_.isEmpty()) printer_ = Listed(backend.Current_Printer());
}

QString TReport_Setup_Presenter::Listed(const QString& name) const
{
    if (name.isEmpty()) return {};
    // Gives back the list's own spelling, so a name remembered in other case still matches an
    // entry.
    for (const QString& printer : printers_)
        if (printer.compare(name, Qt::CaseInsensitive) == 0) return printer;
    return {};
}

bool TReport_Setup_Presenter::Confirms_Itself() const
{
    return printer_.compare(Pdf_Printer_Name, Qt::CaseInsensitive) == 0;
}

bool TReport_Setup_Presenter::Asks_File_Name() const
{
    return destination_ == TReport_Destination::File ||
           (destination_ == TReport_Destination::Printer && Confirms_Itself());
}

QString TReport_Setup_Presenter::File_Filter() const
{
    if (destination_ == TReport_Destination::Printer) return u"PDF (*.pdf)"_s;
    return u"PDF (*.pdf);;HTML (*.htm);;Text (*.txt);;Data (*.dat)"_s;
}

bool TReport_Setup_Presenter::Accept(const TReport_File_Question& ask)
{
    // An earlier answer must not survive a cancelled question or a change to a destination without
    // a file.
    file_name_.clear();
    if (!Asks_File_Name()) return true;
    QString name = ask(File_Filter()).trimmed();
    if (name.isEmpty()) return false;
    // Only a name without a suffix is extended: "list" becomes "list.pdf", "list.htm" stays.
    if (QFileInfo(name).suffix().isEmpty()) name += u".pdf"_s;
    file_name_ = name;
    return true;
}

void TReport_Setup_Presenter::Fill(TReport_Setup& setup) const
{
    setup.Destination = destination_;
    setup.Printer = printer_;
    setup.Copies = copies_;
    setup.File_Name = file_name_;
}
