/*
 * Finds an item's group type with one query, then uses it with the plant and company to look up
 * the mapping row that may replace the defaults.
 */
#include "plant_mapping.h"

#include "foundation/db/query.h"

using namespace Qt::StringLiterals;

bool Get_Plant_Mapping(int physical_plant, int company, const QString& item_code, int& printer_number,
                       int& item_group_type, int& logical_plant)
{
    // The defaults are set before any query, so both early returns leave all three outputs filled.
    logical_plant = physical_plant;
    item_group_type = 0;
    printer_number = 0;
    TDRXQVQuery q;
    q.SQL.SetText(u"select OBJECT_TYPE from ZU_ITEMS join ZU_ITEM_GROUPS on ZU_ITEMS.GROUP_CODE = "
                  "ZU_ITEM_GROUPS.GROUP_CODE where ITEM_CODE = :ITEM"_s);
    q.ParamByName(u"ITEM"_s).SetAsString(item_code.trimmed());
    q.Open();
    if (q.IsEmpty()) return false;
    const int object_type = Field_Int(q, u"OBJECT_TYPE"_s);
    // Set before the mapping query so that a missing mapping row still reports the group's own
    // type.
    item_group_type = object_type;

    q.SQL.SetText(u"select PLM_LOGICAL_PLANT, PLM_CONVERTED_ITEM_G_TYPE, PLM_PRINTER_NUMBER from ZU_PLANT_MAPPING "
                  "where PLM_PHYSICAL_PLANT = :PL and PLM_COMPANY = :CO and PLM_ITEM_GROUP_TYPE = :TY"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(physical_plant);
    q.ParamByName(u"CO"_s).SetAsInteger(company);
    q.ParamByName(u"TY"_s).SetAsInteger(object_type);
    q.Open();
    if (q.IsEmpty()) return false;
    // A zero in the row means no replacement: logical plant 0 keeps the physical plant. The
    // printer number is taken even when it is 0.
    if (const int l = Field_Int(q, u"PLM_LOGICAL_PLANT"_s); l != 0) logical_plant = l;
    if (const int t = Field_Int(q, u"PLM_CONVERTED_ITEM_G_TYPE"_s); t != 0) item_group_type = t;
    printer_number = Field_Int(q, u"PLM_PRINTER_NUMBER"_s);
    return true;
}
