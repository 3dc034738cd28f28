#pragma once

// The XML exchange file of a transfer definition's rows.

#include <QString>
#include <QVariant>

class TXml_File_Writer;

// Writes the rows of the table definition that transfer definition definition_id names as an
// exchange document. params: the values of the "[&n]" placeholders (a QVariantList or
// QStringList; anything else counts as no array). With folder and file name the file is
// folder + file_name, with only a file name that name, with neither the definition's FILE_NAME
// with its placeholders replaced. The file appears whole: written under a name no reader takes
// in the target's folder and renamed over the target; a failed write leaves nothing there. A
// name with a ".." segment, or a stored name filled in while the parameter values came from a
// received file, is refused as an error. false only when the export failed with an error
// (reported).
bool Export_Xml_By_Def(int definition_id, const QVariant& params, const QString& folder, const QString& file_name);

// Writes the rows and nested sub-tables of one table definition into the table element just
// started, each row as it is read.
void Export_Xml_Rows(TXml_File_Writer& out, int table_id, const QString& table_name, const QVariantList& params);

// Writes the "PARAM" children of the operation element just started.
void Export_Xml_Params(TXml_File_Writer& out, const QVariantList& params, int count);
