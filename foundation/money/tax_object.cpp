/*
 * Works out the share of tax that applies to an item, as the sum of up to four multipliers less
 * the exempted ones. Build_Object takes the tax code, customer, walk-in customer and site, reads
 * the exemptions, then the rates, then the tax methods of the item groups, and leaves the results
 * in the object's fields. Calc_Tax_for_item works from those fields and from the exemption query,
 * which has to stay open between the two calls. Calc_Item_Tax runs the pair on a temporary object
 * for a single answer.
 */
#include "tax_object.h"

#include "foundation/params/code_tables.h"
#include "foundation/db/debug_query.h"

namespace {

// The tax-code table.
constexpr int Tax_Code_Table = 2;

// The position is the tax index 0 to 3, as in Tax_multiplier. The names must match the aliases in
// the select of Build_Object.
const char* const Exempted_Fld[4] = {"TAX0_EXMPTED", "TAX1_EXMPTED", "TAX2_EXMPTED", "TAX3_EXMPTED"};

// The exemptions of the current row of the exemption query.
std::array<bool, 4> Row_Exemptions(TDRXQVQuery& q)
{
    std::array<bool, 4> exempt{};
    for (int i = 0; i < 4; ++i)
        exempt[static_cast<size_t>(i)] =
            q.FieldSTRByName(QLatin1String(Exempted_Fld[i])).GetAsString() == QLatin1String("T");
    return exempt;
}

// Changes 0 alone; a negative value passes through as it is.
int At_Least_One(int v)
{
    return v == 0 ? 1 : v;
}

}  // namespace

ttax_object::ttax_object() = default;

ttax_object::~ttax_object() = default;

bool ttax_object::Build_Object(int tax_code, int cust_code, bool prices_include_tax, int site, int walkin_code)
{
    // The starting Tax_code of -1 keeps a new object from passing as already built for tax code 0
    // with customer, walk-in and site 0.
    if (tax_code == Tax_code && cust_code == tax_cust_code && walkin_code == tax_walkin_code
        && site == tax_job_site_code)
        return true;

    // Stored before the reads below, because Read_Rates and Take_Rate take the code from Tax_code.
    Tax_code = tax_code;
    tax_cust_code = cust_code;
    tax_walkin_code = walkin_code;
    tax_job_site_code = site;
    Free_List_Objects(Tax_Records_for_lines);
    Free_List_Objects(Items_tax_methods);
    Items_Prices_Include_Tax = prices_include_tax;
    // Read_Rates skips a tax whose rate is 0, so the entries of that tax keep the zeros set here.
    Tax_Percentage.fill(0);
    Tax_Percentage_int.fill(0);
    Tax_multiplier.fill(0);
    // Nothing of an earlier identification may remain.
    Tax_desc.fill(QString());
    Tax_non_specific_exemption.fill(false);
    Tax_item_specific_exemptions_exist = false;

    Tax_exemption_qry.Close();
    Tax_exemption_qry.SQL.Clear();
    // In each condition a stored 0 stands for any value, so general and specific rows are merged
    // per item tax group. The max keeps a "T" over an "F": one exempting row is enough to exempt
    // the whole group from that tax.
    Tax_exemption_qry.SQL.Add(QStringLiteral(
        " select TXE_ITEM_TAX_GRP,max(TXE_TAX0_EXMPTED) as TAX0_EXMPTED,  max(TXE_TAX1_EXMPTED) as TAX1_EXMPTED,"
        "max(TXE_TAX2_EXMPTED) as TAX2_EXMPTED,max(TXE_TAX3_EXMPTED) as TAX3_EXMPTED  from ZU_TAX_EXEMPTIONS "));
    Tax_exemption_qry.SQL.Add(QStringLiteral(" where (TXE_TAX_CODE = :TAX_CODE or TXE_TAX_CODE = 0)"));
    Tax_exemption_qry.SQL.Add(QStringLiteral(" and (TXE_CUST_CODE = 0 or TXE_CUST_CODE = :CUST_CODE)"));
    Tax_exemption_qry.SQL.Add(QStringLiteral(" and (TXE_WALKIN_CUST = 0 or TXE_WALKIN_CUST = :WALKIN_CUST)"));
    Tax_exemption_qry.SQL.Add(QStringLiteral(" and (TXE_SITE_NUM = 0 or TXE_SITE_NUM = :SITE_NUM)"));
    Tax_exemption_qry.SQL.Add(QStringLiteral(" group by TXE_ITEM_TAX_GRP"));
    Tax_exemption_qry.ParamByName(QStringLiteral("TAX_CODE")).SetAsInteger(tax_code);
    Tax_exemption_qry.ParamByName(QStringLiteral("CUST_CODE")).SetAsInteger(cust_code);
    Tax_exemption_qry.ParamByName(QStringLiteral("WALKIN_CUST")).SetAsInteger(walkin_code);
    Tax_exemption_qry.ParamByName(QStringLiteral("SITE_NUM")).SetAsInteger(site);
    Tax_exemption_qry.Open();
    Debug_Show_Query(Tax_exemption_qry);
    // The row of group 0 holds for every item and is copied out here. Rows of other groups are
    // just noted, and Calc_Tax_for_item looks them up later in the open query.
    for (Tax_exemption_qry.First(); !Tax_exemption_qry.Eof(); Tax_exemption_qry.Next()) {
        if (Tax_exemption_qry.FieldByName(QStringLiteral("TXE_ITEM_TAX_GRP")).AsInteger() == 0)
            Tax_non_specific_exemption = Row_Exemptions(Tax_exemption_qry);
        else
            Tax_item_specific_exemptions_exist = true;
    }

    Get_Int_Fld(Tax_Code_Table, tax_code, QStringLiteral("ITEMS_TAX_TABLE"), Items_tax_tbl);
    Get_Int_Fld(Tax_Code_Table, 0, QStringLiteral("ITEMS_TAX_TABLE"), Items_tax_tbl_all);

    if (!Read_Rates()) {
        // Not built: the same identification builds again.
        Tax_code = -1;
        return false;
    }
    Load_Item_Tax_Methods();
    return true;
}

// Stores one tax before any over-tax adjustment. A rate of 85000 gives a percentage of 8.5 and a
// multiplier of 0.085.
bool ttax_object::Take_Rate(int i, int rate, const QString& desc_field)
{
    const auto k = static_cast<size_t>(i);
    Tax_Percentage_int[k] = rate;
    Tax_Percentage[k] = rate / 10000.0;
    if (!Get_Str_Fld(Tax_Code_Table, Tax_code, desc_field, Tax_desc[k])) return false;
    Tax_multiplier[k] = Tax_Percentage[k] / 100;
    return true;
}

// Goes through the taxes in order 0 to 3, since a later tax may be charged on top of earlier ones
// and needs their finished multipliers. A missing field or one of the wrong type ends the build,
// even for a tax with no rate.
bool ttax_object::Read_Rates()
{
    const int code = Tax_code;
    auto& m = Tax_multiplier;
    Tax_Multiplier_Total = 0;
    int rate = 0;

    if (!Get_Int_Fld(Tax_Code_Table, code, QStringLiteral("RATE"), rate)) return false;
    if (rate > 0) {
        if (!Take_Rate(0, rate, QStringLiteral("TAX_DESC"))) return false;
        Tax_Multiplier_Total = m[0];
    }

    if (!Get_Int_Fld(Tax_Code_Table, code, QStringLiteral("RATE1"), rate)
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX1_OVER_TAX"), Tax1_over_tax))
        return false;
    if (rate > 0) {
        if (!Take_Rate(1, rate, QStringLiteral("TAX_DESC1"))) return false;
        // The total takes tax 1 before its adjustment.
        Tax_Multiplier_Total += m[1];
        // With tax 0 at 0.10 and tax 1 at 0.05 over it, m[1] becomes 0.05 x 1.10 = 0.055. Taxes 2
        // and 3 build on this adjusted value.
        if (Tax1_over_tax) m[1] *= 1 + m[0];
    }

    if (!Get_Int_Fld(Tax_Code_Table, code, QStringLiteral("RATE2"), rate)
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX2_OVER_TAX"), Tax2_over_tax[0])
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX2_OVER_TAX1"), Tax2_over_tax[1]))
        return false;
    if (rate > 0) {
        if (!Take_Rate(2, rate, QStringLiteral("TAX_DESC2"))) return false;
        // Continuing with 0.10 and 0.055, a tax 2 of 0.02 over both has a base of 0.155 and
        // becomes 0.02 x 1.155 = 0.0231. Here the total takes the adjusted value.
        const double base = (Tax2_over_tax[0] ? m[0] : 0) + (Tax2_over_tax[1] ? m[1] : 0);
        m[2] *= 1 + base;
        Tax_Multiplier_Total += m[2];
    }

    if (!Get_Int_Fld(Tax_Code_Table, code, QStringLiteral("RATE3"), rate)
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX3_OVER_TAX"), Tax3_over_tax[0])
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX3_OVER_TAX1"), Tax3_over_tax[1])
        || !Get_Bool_Fld(Tax_Code_Table, code, QStringLiteral("TAX3_OVER_TAX2"), Tax3_over_tax[2]))
        return false;
    if (rate > 0) {
        if (!Take_Rate(3, rate, QStringLiteral("TAX_DESC3"))) return false;
        // Sums the adjusted multipliers of the flagged taxes: 0.10 + 0.055 + 0.0231 = 0.1781, so a
        // tax 3 of 0.01 becomes 0.011781.
        double base = 0;
        for (size_t i = 0; i < 3; ++i)
            if (Tax3_over_tax[i]) base += m[i];
        m[3] *= 1 + base;
        Tax_Multiplier_Total += m[3];
    }
    return true;
}

// Works in two passes over one query object: first the methods of the item groups, then the
// specific taxes of each method. Build_Object has emptied the list beforehand.
void ttax_object::Load_Item_Tax_Methods()
{
    if (Items_tax_tbl < 1 && Items_tax_tbl_all < 1) return;

    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select TABLEID,LINEID from ZUVALUES where  (TABLEID = :TABLE_ALL OR TABLEID = :TABLE)"));
    q.ParamByName(QStringLiteral("TABLE_ALL")).SetAsInteger(Items_tax_tbl_all);
    q.ParamByName(QStringLiteral("TABLE")).SetAsInteger(Items_tax_tbl);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int table = q.FieldByName(QStringLiteral("TABLEID")).AsInteger();
        const int line = q.FieldByName(QStringLiteral("LINEID")).AsInteger();
        auto method = std::make_unique<titem_tax_method_object>();
        // Results are not checked here or in the second pass; a field that cannot be read keeps
        // the 0 or false that the read sets first.
        Get_Int_Fld(table, line, QStringLiteral("ITEM_TAX_GROUP"), method->Item_tax_group);
        Get_Int_Fld(table, line, QStringLiteral("ITEM_TAXS_LIST"), method->Item_taxs_tbl);
        bool not_taxed = false;
        Get_Bool_Fld(table, line, QStringLiteral("ITEM_NOT_TAXED"), not_taxed);
        method->Item_taxed = !not_taxed;
        // Made before the call, because the order in which arguments are evaluated is not fixed
        // and the method is moved away in the same call.
        const QString key = QString::number(method->Item_tax_group);
        Items_tax_methods.Add(key, std::move(method));
    }

    // Starts after the first result is read to its end, as reusing q inside that loop would lose
    // its place.
    for (const auto& entry : Items_tax_methods) {
        titem_tax_method_object& method = *entry.Object;
        if (method.Item_taxs_tbl <= 0) continue;
        const int table = method.Item_taxs_tbl;
        q.SQL.SetText(QStringLiteral("select LINEID from ZUVALUES where TABLEID = :TABLE"));
        q.ParamByName(QStringLiteral("TABLE")).SetAsInteger(table);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int line = q.FieldByName(QStringLiteral("LINEID")).AsInteger();
            auto tax = std::make_unique<Titem_tax_object>();
            tax->Item_tax_group = method.Item_tax_group;
            Get_Int_Fld(table, line, QStringLiteral("TAX_CODE"), tax->Tax_code);
            Get_Bool_Fld(table, line, QStringLiteral("TAX_OVER_TAX"), tax->Tax_over_tax);
            Get_Bool_Fld(table, line, QStringLiteral("TAX_BY_QTY"), tax->Tax_by_qty);
            Get_Bool_Fld(table, line, QStringLiteral("BREAK_BY_LINE"), tax->Tax_break_by_line);
            Get_Int_Fld(table, line, QStringLiteral("MULTIPLIER"), tax->multiplier);
            // An empty field reads as 0; it becomes 1, which is neutral as a factor and, for
            // Devider below, as a divisor.
            tax->multiplier = At_Least_One(tax->multiplier);
            Get_Int_Fld(table, line, QStringLiteral("DEVIDER"), tax->Devider);
            tax->Devider = At_Least_One(tax->Devider);
            int fixed = 0;
            Get_Int_Fld(table, line, QStringLiteral("FIXED_AMOUNT"), fixed);
            tax->Fixed_amount = fixed / 100.0;
            Get_Float_Fld(table, line, QStringLiteral("PRINTED_PERCENTAGE"), tax->Printed_percentage);
            const QString key = QString::number(tax->Tax_code);
            method.item_taxs_def.Add(key, std::move(tax));
        }
    }
}

double ttax_object::Calc_Tax_for_item(int item_tax_group, const QString& item_code)
{
    int group = item_tax_group;
    if (group < 0) {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select ITM_TAX_CODE from ZU_ITEMS where ITEM_CODE = :ITEM_CODE"));
        q.ParamByName(QStringLiteral("ITEM_CODE")).SetAsString(item_code.trimmed());
        q.Open();
        // An unknown item counts as group 0, so just the exemptions for every item apply to it.
        group = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("ITM_TAX_CODE")).AsInteger();
    }

    std::array<bool, 4> exempt{};
    // Group 0 needs no lookup, its row being in Tax_non_specific_exemption already. Locate places
    // the query on the group's row, which Row_Exemptions then reads.
    if (group > 0 && Tax_exemption_qry.Active()
        && Tax_exemption_qry.Locate(QStringLiteral("TXE_ITEM_TAX_GRP"), {group}))
        exempt = Row_Exemptions(Tax_exemption_qry);

    // An exemption from either source drops the tax. With multipliers 0.17 and 0.05 and tax 1
    // exempted, the result is 0.17.
    double total = 0;
    for (size_t i = 0; i < 4; ++i)
        if (!exempt[i] && !Tax_non_specific_exemption[i]) total += Tax_multiplier[i];
    return total;
}

// Each call reads the exemptions again; for many items of one customer, build one ttax_object and
// ask it repeatedly. The -1 cannot be mistaken for a result, since just rates above 0 are taken
// and no sum falls below 0.
double Calc_Item_Tax(int tax_code, int cust_code, int walkin_code, bool prices_include_tax, const QString& item_code,
                     int item_tax_group, int site)
{
    ttax_object tax;
    if (!tax.Build_Object(tax_code, cust_code, prices_include_tax, site, walkin_code)) return -1;
    return tax.Calc_Tax_for_item(item_tax_group, item_code);
}
