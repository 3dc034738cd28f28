/*
 * Prints report pages through Qt's printer classes. A requested name is first resolved to an
 * existing queue, then a QPrinter is opened on that queue and handed to Print_Report_On_Printer,
 * which sets page layout and copies and lets the shared page painter draw. Failures on the way to
 * paper are raised as EDrxError, while selecting an unknown printer only returns false.
 */
#include "reports/output/qt_printer_backend.h"

#include "reports/output/page_painter.h"
#include "reports/output/printer_backend.h"

#include "foundation/util/drx_error.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The queue of that name as CUPS spells it; empty when there is none.
QString Queue_Name(const QString& name)
{
    if (name.isEmpty()) return {};
    // The exact spelling is tried first; only when that fails are the queue names searched without
    // regard to case.
    if (!QPrinterInfo::printerInfo(name).isNull()) return name;
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString& queue : names) {
        if (queue.compare(name, Qt::CaseInsensitive) == 0 &&
            !QPrinterInfo::printerInfo(queue).isNull())
            return queue;
    }
    return {};
}

class TQt_Printer_Backend : public TPrinter_Backend {
public:
    TQt_Printer_Backend() : current_(QPrinterInfo::defaultPrinterName()) {}

    QString Current_Printer() const override { return current_; }

    bool Select_Printer(const QString& name) override
    {
        // The pseudo-printer is accepted without a queue lookup, since it need not exist as a
        // queue; Print refuses it later.
        if (name == Pdf_Printer_Name) {
            current_ = name;
            return true;
        }
        const QString queue = Queue_Name(name);
        if (queue.isEmpty()) return false;
        // The queue's own spelling is stored, not the caller's, so a later lookup matches
        // directly.
        current_ = queue;
        return true;
    }

    bool Printer_Exists(const QString& name) const override
    {
        return name == Pdf_Printer_Name || !Queue_Name(name).isEmpty();
    }

    QStringList Printer_Names() const override { return QPrinterInfo::availablePrinterNames(); }

    void Print(const TReport_Pages& pages, const QString& printer, int copies) override
    {
        const QString name = printer.isEmpty() ? current_ : printer;
        if (name.isEmpty()) throw EDrxError(u"no printer to print the report on"_s);
        if (name == Pdf_Printer_Name)
            throw EDrxError(u"%1 prints only through the print setup dialog"_s.arg(name));
        // An unknown queue would turn the printer into a PDF writer without a file.
        const QString queue = Queue_Name(name);
        if (queue.isEmpty()) throw EDrxError(u"Printer not found %1"_s.arg(name));
        QPrinter qt_printer(QPrinter::HighResolution);
        qt_printer.setPrinterName(queue);
        // setPrinterName returns nothing, so a refused queue shows only by reading back the format
        // and the name.
        if (qt_printer.outputFormat() != QPrinter::NativeFormat || qt_printer.printerName() != queue)
            throw EDrxError(u"printer %1 cannot be opened"_s.arg(queue));
        Print_Report_On_Printer(qt_printer, pages, copies);
    }

private:
    QString current_;
};

}  // namespace

std::unique_ptr<TPrinter_Backend> Make_Qt_Printer_Backend()
{
    return std::make_unique<TQt_Printer_Backend>();
}

void Print_Report_On_Printer(QPrinter& printer, const TReport_Pages& pages, int copies)
{
    // A printer writing a PDF has no queue to name, so its errors carry the output file instead.
    const QString name = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                       : printer.printerName();
    const auto fail = [&](const QString& reason) {
        throw EDrxError(u"printing on %1: %2"_s.arg(name, reason));
    };
    copies = std::max(1, copies);
    printer.setFullPage(true);
    // a queue may take its nearest paper instead: the pages still print
    printer.setPageLayout(Report_Page_Layout(pages.Format, QPageSize::FuzzyMatch));
    printer.setCollateCopies(true);
    int passes = 1;
    // For 3 copies, a printer that makes copies itself gets a count of 3 and one pass; otherwise
    // the count is 1 and the whole page sequence is painted 3 times, which leaves the copies
    // collated too.
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
    } else {
        printer.setCopyCount(1);
        passes = copies;
    }
    QString error;
    if (!Paint_Report_Pages(printer, pages, passes, error)) fail(error);
    // Painting can finish while the printer itself has gone into an error state, so that state is
    // checked separately.
    if (printer.printerState() == QPrinter::Error) fail(u"the printer reported an error"_s);
}
