#pragma once

#include "foundation/db/query.h"
#include "foundation/util/owned_list.h"

#include <QString>

#include <array>

// Tax rates of a tax code (code table 2), the item tax groups and the customer's exemptions
// (ZU_TAX_EXEMPTIONS), combined into the multiplier that applies to one item.

// One specific tax of an item tax group (a line of the group's ITEM_TAXS_LIST table).
class Titem_tax_object : public TList_Object {
public:
    int Item_tax_group = 0;
    int Tax_code = 0;
    bool Tax_over_tax = false;
    bool Tax_by_qty = false;
    bool Tax_break_by_line = false;
    int multiplier = 1;
    int Devider = 1;
    double Fixed_amount = 0;  // FIXED_AMOUNT / 100
    double Printed_percentage = 0;
};

// How the items of one tax group are taxed.
class titem_tax_method_object : public TList_Object {
public:
    int Item_tax_group = 0;
    bool Item_taxed = true;  // not ITEM_NOT_TAXED
    int Item_taxs_tbl = 0;
    TOwned_String_List<Titem_tax_object> item_taxs_def;  // keyed by tax code
};

// The tax of one invoice line.
class TTax_record_for_line : public TList_Object {
public:
    int tx_line_num = 0;
    int tx_item_tax_group = 0;
    int Tx_tax_code = 0;
    double Tx_tax_amount = 0;
    double tx_calc_percentage = 0;
    double tx_Printed_percentage = 0;
    bool Tx_taxed = false;
    bool Tx_break_by_line = false;
    std::array<bool, 4> Tx_Tax_exempt{};
};

class ttax_object {
public:
    ttax_object();
    ~ttax_object();
    ttax_object(const ttax_object&) = delete;
    ttax_object& operator=(const ttax_object&) = delete;

    // The identification of the built object.
    int Tax_code = -1;
    int tax_cust_code = 0;
    int tax_walkin_code = 0;
    int tax_job_site_code = 0;

    // The exemptions that apply, one row per item tax group; stays open.
    TDRXQVQuery Tax_exemption_qry;

    std::array<double, 4> Tax_Percentage{};      // 17 for 17 %
    std::array<int, 4> Tax_Percentage_int{};     // as stored: 170000
    std::array<double, 4> Tax_multiplier{};      // 0.17, after the over-tax adjustment
    double Tax_Multiplier_Total = 0;
    bool Tax1_over_tax = false;
    std::array<bool, 2> Tax2_over_tax{};         // over tax 0, over tax 1
    std::array<bool, 3> Tax3_over_tax{};         // over taxes 0, 1, 2
    std::array<QString, 4> Tax_desc;

    bool Items_Prices_Include_Tax = false;
    int Items_tax_tbl = 0;
    int Items_tax_tbl_all = 0;
    TOwned_String_List<titem_tax_method_object> Items_tax_methods;  // keyed by item tax group

    // Totals of invoice tax lines.
    std::array<double, 4> Tax_Ammount{};
    std::array<double, 4> Tax_Total_for_taxation{};
    double sub_total_items_taxed = 0;
    double sub_total_items_untaxed = 0;
    double sub_total_taxs_taxed = 0;
    double sub_total_taxs_untaxed = 0;
    double Tax_total = 0;

    std::array<bool, 4> Tax_non_specific_exemption{};  // exemptions for every item
    bool Tax_item_specific_exemptions_exist = false;
    TOwned_String_List<TTax_record_for_line> Tax_Records_for_lines;
    double tax_round_number = 0.01;
    QString Tax_round_rule = QStringLiteral("R");

    // Builds the rates, exemptions and item tax methods; true at once when the identification
    // is the built one. False when a rate or flag cannot be read (the read reports it).
    // Database errors raise.
    bool Build_Object(int tax_code, int cust_code, bool prices_include_tax, int site, int walkin_code);
    // The combined multiplier of the taxes that apply to an item; a group below 0 is taken from
    // the item's ITM_TAX_CODE.
    double Calc_Tax_for_item(int item_tax_group, const QString& item_code);

private:
    bool Take_Rate(int i, int rate, const QString& desc_field);
    bool Read_Rates();
    void Load_Item_Tax_Methods();
};

// The multiplier of one item through a tax object of its own; -1 when the object cannot be built.
double Calc_Item_Tax(int tax_code, int cust_code, int walkin_code, bool prices_include_tax, const QString& item_code,
                     int item_tax_group, int site);
