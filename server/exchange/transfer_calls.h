#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The plant-file transfers the server calls. The transfer library installs them; until then
// each call writes nothing and reports the missing transfer through Tables_Error.

// Writes the rows of a transfer definition for the parameter values as an XML exchange file
// folder + file_name (folder may be empty with a full path as the name). Failures are
// reported inside; the result tells whether the file was written.
using TExport_Xml_By_Def = std::function<bool(int definition, const QStringList& params, const QString& folder,
                                              const QString& file_name)>;
void Set_Export_Xml_By_Def(TExport_Xml_By_Def fn);  // an empty function restores the default
bool Export_Xml_By_Def(int definition, const QStringList& params, const QString& folder, const QString& file_name);
