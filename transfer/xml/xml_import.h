#pragma once

// The import of an XML exchange file into the tables its table elements name.

#include <QString>

// definition_id 0: the tables the document names, file_name the file. true when the document
// was processed (also when it was refused as of an unknown type), false when an error ended it.
bool Import_Xml_By_Def(int definition_id, const QString& file_name, bool update_on_failure);
