#pragma once

// The rules of the print-setup dialog, without widgets: the printer preselected, the
// destinations, the copies, whether the dialog confirms itself, and the file-name question.

#include "reports/runs/report_ui.h"

#include <QString>
#include <QStringList>

#include <functional>

// Asks for the name of a file to write (filter as for a file dialog); empty: none given. The
// dialog's own question is in reports/ui/report_setup_dialog.h.
using TReport_File_Question = std::function<QString(const QString& filter)>;

class TReport_Setup_Presenter {
public:
    // Preselects the printer a run without the dialog would print on (Print_To_Pdf_Request,
    // which is cleared, else Report_Printer_Name); one not listed gives the current printer.
    explicit TReport_Setup_Presenter(const TReport_Setup& setup);

    const QString& Report_Name() const { return report_name_; }
    // The backend's printers and the PDF pseudo-printer.
    const QStringList& Printers() const { return printers_; }
    const QString& Printer() const { return printer_; }
    void Set_Printer(const QString& name) { printer_ = name; }
    TReport_Destination Destination() const { return destination_; }
    void Set_Destination(TReport_Destination destination) { destination_ = destination; }
    int Copies() const { return copies_; }
    void Set_Copies(int copies) { copies_ = copies < 1 ? 1 : copies; }

    // The PDF pseudo-printer is selected: the dialog checks the printer destination and
    // confirms itself once shown.
    bool Confirms_Itself() const;
    // A file output, or the PDF pseudo-printer as printer.
    bool Asks_File_Name() const;
    QString File_Filter() const;
    // OK: asks for the file name where one is needed; false when none was given.
    bool Accept(const TReport_File_Question& ask);
    // The answer: destination, printer, copies and file name.
    void Fill(TReport_Setup& setup) const;

private:
    QString Listed(const QString& name) const;

    QString report_name_;
    QStringList printers_;
    QString printer_;
    TReport_Destination destination_;
    int copies_ = 1;
    QString file_name_;
};
