#include "xml_export.h"

// Placeholder; the export module replaces it.

bool Export_Xml_By_Def(int, const QVariant&, const QString&, const QString&)
{
    return false;
}

void Export_Xml_Rows(pugi::xml_document&, pugi::xml_node, int, const QString&, const QVariantList&) {}

void Export_Xml_Params(pugi::xml_document&, pugi::xml_node, const QVariantList&, int) {}
