#pragma once

// Totals of table definitions: the rows of a definition grouped by up to five key fields with
// up to nine numeric fields summed per group, stored as the current user's rows of
// ZU_TOTAL_RES. A driver definition (999 fields) only supplies parameters to its
// sub-definitions, whose rows meet in the same groups.

#include "dictionary/runtime/definition_chain.h"
#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <array>
#include <vector>

constexpr int Total_Keys = 5;
constexpr int Total_Sums = 9;

// What one run knows of one definition, read from the dictionary once per run.
class Tdefine_sum_rec : public TList_Object {
public:
    QString db_name;    // KINDID in decimal when above 0
    int db_number = 0;  // KINDID when above 0
    // Driver: the sub-definitions in the order of their 999 rows, each with the comma list its
    // parameters are built from (LOOKUP_SQL_1).
    std::vector<int> sub_tables;
    std::vector<QString> Sub_tables_var;
    std::array<bool, Total_Keys> key_exist{};
    std::array<QString, Total_Keys> key_fld;
    std::array<bool, Total_Sums> total_exist{};
    std::array<QString, Total_Sums> total_fld;
};

// One group.
class Tsum_rec : public TList_Object {
public:
    std::array<qint64, Total_Keys> int_key{};  // large integer fields whole
    std::array<QString, Total_Keys> Str_key;
    std::array<double, Total_Sums> Total_result{};
};

// The lists of one Save_Total_Res call.
struct TTotals_Run {
    TOwned_String_List<Tdefine_sum_rec> Definitions;  // under the decimal table id
    TOwned_String_List<Tsum_rec> Groups;              // under the group key text, first seen first
    QHash<QString, int> Group_Index;                  // upper-cased key text -> entry of Groups
    TDefinition_Chain Chain;                          // the definitions being run, outermost first
};

// Replaces the current user's rows of ZU_TOTAL_RES with the groups of the definition (and of
// its sub-definitions), the delete and the inserts in one transaction. Everything is summed
// before anything is deleted, so an error (a REPORTP outside its slots, a total that is not a
// number, a driver that reaches itself, any SQL error) leaves the earlier rows; it reaches the
// caller.
void Save_Total_Res(int TableId, const QVariantList& Params);

// Sums one definition's rows into the run's groups, or runs its sub-definitions for each of
// its rows when it is a driver.
void Calc_Totals(TTotals_Run& Run, int TableId, const QVariantList& Params);

// The batch card a BUILD_MIX definition reads: its rows go to ZU_TEMP_MIX_COMP under Date_time.
struct TTotals_Mix {
    int Plant_no = 0;
    QString Item_Code;
    int Date_time = 0;  // -Current_User
    int Batch_book = 0;
    TDateTime Calc_datetime = 0;
    double Prod_qnt = 1;
};
// Computes the card's quantities and unit costs (customer, mix plant and mix batch unit 0) and
// saves its rows.
void Build_Totals_Mix(const TTotals_Mix& Mix);
