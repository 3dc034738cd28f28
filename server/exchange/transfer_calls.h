#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The plant-file transfers the server calls. A function may be installed in place of each
// (tests do).

// Writes the rows of a transfer definition for the parameter values as an XML exchange file
// folder + file_name (folder may be empty with a full path as the name). Failures are
// reported inside; the result tells whether the file was written. Without an installed function
// the transfer library's export runs, with the texts as the parameter values.
using TExport_Xml_By_Def = std::function<bool(int definition, const QStringList& params, const QString& folder,
                                              const QString& file_name)>;
void Set_Export_Xml_By_Def(TExport_Xml_By_Def fn);  // an empty function restores the default
bool Export_Xml_By_Def(int definition, const QStringList& params, const QString& folder, const QString& file_name);

class TFrm_Wolk_Main;

// The import of the files the plants sent, at the start of every exchange run: Import_Received_Files
// (plant_import.h) unless another function is installed.
using TDo_Import = std::function<void(TFrm_Wolk_Main&)>;
void Set_Do_Import(TDo_Import fn);  // an empty function restores the default
void Do_Import(TFrm_Wolk_Main& wolk);

// Costing of a received supplier docket (type, branch, docket number: the keys of its file
// name). Without an installed function the pricing library's Calc_Supp_Dock_Cost runs.
using TCalc_Supp_Dock_Cost = std::function<void(int docket_type, int branch, int docket_number)>;
void Set_Calc_Supp_Dock_Cost(TCalc_Supp_Dock_Cost fn);  // an empty function restores the default
void Cost_Received_Supp_Dock(int docket_type, int branch, int docket_number);

// The import of a received text file by an ASCII transfer definition (an empty table or file
// name stands for the definition's own): true when the file was imported, so that the caller
// may remove it; a file refused by a line error raises EAscii_Import_Failure, nothing of it
// written, and the caller keeps it. Without an installed function the transfer library's
// Import_Received_Ascii_File runs.
using TImport_Received_Ascii = std::function<bool(const QString& table_name, const QString& file_name, int branch,
                                                  int definition, const QString& params)>;
void Set_Import_Received_Ascii(TImport_Received_Ascii fn);  // an empty function restores the default
bool Import_Received_Ascii(const QString& table_name, const QString& file_name, int branch, int definition,
                           const QString& params);
