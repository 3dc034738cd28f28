/*
 * Derives the engine, file path and run mode of a report from its output name. The name goes
 * through a row of independent tests, and whichever matches last decides.
 */
#include "reports/runs/report_output_choice.h"

#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"

using namespace Qt::StringLiterals;

TReport_Output Choose_Report_Output(const QString& Output_Name, int Mode)
{
    TReport_Output out;
    out.Name = Trim_Both(Output_Name);
    out.Mode = Mode;
    if (out.Name.size() < 2) return out;

    const QString up = out.Name.toUpper();
    bool matched = false;
    const auto take = [&](TReport_Engine engine, bool form_feeds = true) {
        out.Engine = engine;
        out.Form_Feeds = form_feeds;
        matched = true;
    };
    if (up.contains(u".TXT"_s)) take(TReport_Engine::Text);
    if (up.startsWith(u"PRN"_s)) take(TReport_Engine::Port_Printer);
    if (up.startsWith(u"LPT"_s)) take(TReport_Engine::Port_Printer);
    // Each take sets both values, so a later match also overrides the form feeds of an earlier
    // one: "A.DAT.PDF" ends as Pdf with form feeds on.
    if (up.contains(u".DAT"_s)) take(TReport_Engine::Text, false);
    if (up.contains(u".HTM"_s)) take(TReport_Engine::Html);
    if (up.contains(u".PDF"_s)) take(TReport_Engine::Pdf);

    if (out.Engine == TReport_Engine::Text || out.Engine == TReport_Engine::Html ||
        out.Engine == TReport_Engine::Pdf)
        out.File = Native_Path(out.Name);
    // A plain printer name thus turns mode 1 into 0, which keeps Opens_Setup_Dialog false; mode 2
    // is kept and still opens it.
    if (!matched && (Mode == 0 || Mode == 1)) out.Mode = 0;
    return out;
}
