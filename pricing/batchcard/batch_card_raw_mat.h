#pragma once

class TBatch_card_item;
class TDRXQVQuery;

// The attributes of a new item from its ZU_RAW_MAT row (the query's current row): description,
// batched code, mix and usage units with their abbreviations, density units, volumetric flag,
// relativity, replacement and modification groups, and the dosing ratio of a relatively dosed
// material. RM_TYPE is left to the caller.
void Fill_Raw_Mat(TBatch_card_item& item, const TDRXQVQuery& raw_mats);
