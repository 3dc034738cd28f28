#pragma once

#include <QChar>
#include <QString>

#include <memory>

class TBatch_card;
class TBatch_card_item;
class TDRXQVQuery;

// Error-log code of the batch card's reports.
inline constexpr int Batch_Card_Err_Code = 2011;

// The attributes of a new item from its ZU_RAW_MAT row (the query's current row): description,
// batched code, mix and usage units with their abbreviations, density units, volumetric flag,
// relativity, replacement and modification groups, and the dosing ratio of a relatively dosed
// material. RM_TYPE is left to the caller.
void Fill_Raw_Mat(TBatch_card_item& item, TDRXQVQuery& raw_mats);

// ABBR of a unit of measure; empty when the unit has none.
QString Unit_Abbr(int unit);
// An integer field of a unit of measure; 0 when the unit has none.
int Unit_Int(int unit, const QString& field);
// The raw-material type of a group: the first letter of its TYPE; a blank when the text is empty.
QChar Raw_Mat_Type(int group);

// A new item of the card as a batch book lists it: the card's book and screens table, the base
// quantity, silo 0 at 100 %, the mask; attributes and RM_TYPE from the material's ZU_RAW_MAT row
// (the query's current row; without one they stay empty and the material is batched as itself);
// an absolutely dosed material also gets its quantities for the card's production.
std::unique_ptr<TBatch_card_item> New_Mix_Item(TBatch_card& card, int code, double base_qnt, const QString& mask,
                                               TDRXQVQuery* raw_mat);

// A material the card lacks, as a per-material modification book adds it: base 0, the amount as
// its modification, the book's stamp and the mask, silo 0 at 100 %, the card's screens table and
// the attributes of its ZU_RAW_MAT row (read by a query named after the routine); its
// quantities are left to the caller.
std::unique_ptr<TBatch_card_item> New_Modified_Raw_Mat(TBatch_card& card, int code, double modif, int book,
                                                       int version, const QString& mask, const QString& routine);

// The current quantity (Real_qnt) of the card's items in modification group `group`.
double Group_Real_Qnt(const TBatch_card& card, int group);
