#pragma once

// Which output a report run takes from its output name, and how the run mode changes with it.

#include <QString>

enum class TReport_Engine {
    System,        // printer, preview or setup dialog by mode; a name is a printer name
    Port_Printer,  // "PRN..." / "LPT...": the printer queue of that name
    Text,          // ".TXT" (form feeds) and ".DAT" (none)
    Html,
    Pdf,
};

struct TReport_Output {
    TReport_Engine Engine = TReport_Engine::System;
    QString Name;            // the output name trimmed: a printer or queue name, or the file
    QString File;            // Text, Html, Pdf: the file named as given, as a native path
    bool Form_Feeds = true;  // Text only
    int Mode = 0;            // the run mode after the choice
};

// The tests are made on the upper-cased trimmed name of 2 or more characters, a later test
// winning; with such a name and no test matched, modes 0 and 1 become 0. A shorter name keeps
// the system engine and the mode.
TReport_Output Choose_Report_Output(const QString& Output_Name, int Mode);

// Whether the run opens the setup dialog (the system engine in modes 1 and 2).
inline bool Opens_Setup_Dialog(const TReport_Output& output)
{
    return output.Engine == TReport_Engine::System && (output.Mode == 1 || output.Mode == 2);
}
