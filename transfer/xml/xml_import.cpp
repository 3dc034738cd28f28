#include "xml_import.h"

// Placeholder; the import module replaces it.

bool Import_Xml_By_Def(int, const QString&, bool)
{
    return false;
}
