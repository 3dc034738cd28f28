#pragma once

// The XML exchange file of a transfer definition's rows.

#include <QString>
#include <QVariant>

#include <pugixml.hpp>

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

// Appends the rows and nested sub-tables of one table definition to a table element.
void Export_Xml_Rows(pugi::xml_document& doc, pugi::xml_node table_element, int table_id, const QString& table_name,
                     const QVariantList& params);

// Appends the "PARAM" children of an operation element.
void Export_Xml_Params(pugi::xml_document& doc, pugi::xml_node operation_element, const QVariantList& params,
                       int count);
