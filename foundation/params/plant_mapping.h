#pragma once

#include <QString>

// The logical plant, item-group type and printer of an item made on a physical plant
// (ZU_PLANT_MAPPING by the OBJECT_TYPE of the item's group). False without a mapping row: the
// physical plant and printer 0, the item-group type the group's OBJECT_TYPE (0 when the item
// has no group). Database errors raise.
bool Get_Plant_Mapping(int physical_plant, int company, const QString& item_code, int& printer_number,
                       int& item_group_type, int& logical_plant);
