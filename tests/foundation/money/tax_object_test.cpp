#include "foundation/money/tax_object.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Code table 2 (tax codes, kind 20), item tax group tables 30 and 31 (kind 21) and the
// specific-tax table 40 (kind 22).
const char* const Metadata = R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values
  (2, 'TRAN TABLE', 20), (30, 'TRAN TABLE', 21), (31, 'TRAN TABLE', 21), (32, 'TRAN TABLE', 21),
  (40, 'TRAN TABLE', 22);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (20, 1, 'ITEMS_TAX_TABLE', 1, 1, 4), (20, 2, 'RATE', 1, 5, 7), (20, 3, 'RATE1', 1, 12, 7),
  (20, 4, 'RATE2', 1, 19, 7), (20, 5, 'RATE3', 1, 26, 7), (20, 6, 'TAX_DESC', 4, 33, 10),
  (20, 7, 'TAX_DESC1', 4, 43, 10), (20, 8, 'TAX_DESC2', 4, 53, 10), (20, 9, 'TAX_DESC3', 4, 63, 10),
  (20, 10, 'TAX1_OVER_TAX', 8, 73, 1), (20, 11, 'TAX2_OVER_TAX', 8, 74, 1), (20, 12, 'TAX2_OVER_TAX1', 9, 75, 1),
  (20, 13, 'TAX3_OVER_TAX', 13, 76, 1), (20, 14, 'TAX3_OVER_TAX1', 13, 77, 1),
  (20, 15, 'TAX3_OVER_TAX2', 13, 78, 1);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (21, 1, 'ITEM_TAX_GROUP', 1, 1, 4), (21, 2, 'ITEM_TAXS_LIST', 1, 5, 4), (21, 3, 'ITEM_NOT_TAXED', 8, 9, 1);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (22, 1, 'TAX_CODE', 1, 1, 4), (22, 2, 'TAX_OVER_TAX', 8, 5, 1), (22, 3, 'TAX_BY_QTY', 8, 6, 1),
  (22, 4, 'BREAK_BY_LINE', 8, 7, 1), (22, 5, 'MULTIPLIER', 1, 8, 4), (22, 6, 'DEVIDER', 1, 12, 4),
  (22, 7, 'FIXED_AMOUNT', 1, 16, 6), (22, 8, 'PRINTED_PERCENTAGE', 2, 22, 6);
)";

// A tax-code line; flags: TAX1_OVER_TAX, TAX2_OVER_TAX, TAX2_OVER_TAX1, TAX3_OVER_TAX,
// TAX3_OVER_TAX1, TAX3_OVER_TAX2 as 'T'/'F'.
QString Tax_Data(int items_table, std::array<int, 4> rates, const QString& flags)
{
    // The places are the ZUDATA_FROM values of kind 20, so the two must change together. The flags
    // go in as one string from place 73, where each character falls into its own one-character
    // field: "TFFFTF" sets TAX1_OVER_TAX at 73 and TAX3_OVER_TAX1 at 77. Rates are whole numbers
    // of ten-thousandths of a percent: 170000 is 17 percent, a multiplier of 0.17.
    return Pack({{1, QString::number(items_table)}, {5, QString::number(rates[0])}, {12, QString::number(rates[1])},
                 {19, QString::number(rates[2])}, {26, QString::number(rates[3])}, {33, "VAT"}, {43, "LEVY A"},
                 {53, "LEVY B"}, {63, "LEVY C"}, {73, flags}});
}

// What Tables_Error shows in message mode 0.
QString Shown(const QString& text)
{
    return text + " : ";
}

class TaxObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        Value_Err_Msg_Mode = 0;
        // The caches outlive a test, and the next one uses the same table and line numbers with
        // other data, so lines left over would be read in place of the new ones.
        Reset_Code_Table_Caches();
        env.Exec_Raw(Metadata);
        Insert_Code_Line(2, 0, "x", Tax_Data(30, {0, 0, 0, 0}, "FFFFFF"));
    }
    void TearDown() override
    {
        Reset_Code_Table_Caches();
        // The hooks set by the tests capture local variables by reference, and those are gone once
        // the test body has ended.
        Set_Debug_Query_Window_Hook({});
        Debug_Mode = -1;
    }

    // Members are constructed before SetUp and destroyed after TearDown, so the database and the
    // message capture are there throughout both.
    TDb_Env env;
    TMessage_Capture messages;
};

}  // namespace

TEST_F(TaxObject, RatesAndTaxesOverTaxes)
{
    // total and the sum of the multipliers differ once tax 1 is put over tax 0: with 17 and 1
    // percent the multipliers are 0.17 and 0.0117, summing to 0.1817, while total stays 0.18.
    struct TCase {
        std::array<int, 4> rates;
        const char* flags;
        std::array<double, 4> multipliers;
        double total;  // takes tax 1 before it is put over tax 0
    };
    // In the row with "TTTFFF" tax 2 lies over tax 0 and the adjusted tax 1, so its multiplier is
    // 0.02 * (1 + 0.17 + 0.0117). With "FFFTFT" tax 3 lies over taxes 0 and 2: 0.03 * (1 + 0.1 +
    // 0.02).
    const std::vector<TCase> cases = {
        {{170000, 0, 0, 0}, "FFFFFF", {0.17, 0, 0, 0}, 0.17},
        {{170000, 10000, 0, 0}, "TFFFFF", {0.17, 0.0117, 0, 0}, 0.18},
        {{170000, 10000, 0, 0}, "FFFFFF", {0.17, 0.01, 0, 0}, 0.18},
        {{0, 10000, 0, 0}, "TFFFFF", {0, 0.01, 0, 0}, 0.01},
        {{170000, 10000, 20000, 0}, "TTTFFF", {0.17, 0.0117, 0.02 * 1.1817, 0}, 0.17 + 0.01 + 0.02 * 1.1817},
        {{170000, 10000, 20000, 0}, "FFTFFF", {0.17, 0.01, 0.0202, 0}, 0.2002},
        {{100000, 10000, 20000, 30000}, "FFFTFT", {0.1, 0.01, 0.02, 0.03 * 1.12}, 0.13 + 0.03 * 1.12},
        // tax 3 over tax 1 takes tax 1 after its own adjustment
        {{100000, 10000, 20000, 30000}, "TFFFTF", {0.1, 0.011, 0.02, 0.03 * 1.011}, 0.13 + 0.03 * 1.011},
        {{0, 0, 0, 0}, "TTTTTT", {0, 0, 0, 0}, 0},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        const TCase& c = cases[n];
        const int code = static_cast<int>(n) + 1;
        SCOPED_TRACE(code);
        Insert_Code_Line(2, code, "x", Tax_Data(0, c.rates, c.flags));
        ttax_object tax;
        ASSERT_TRUE(tax.Build_Object(code, 100, false, 0, 0));
        double sum = 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(tax.Tax_Percentage_int[i], c.rates[i]);
            EXPECT_DOUBLE_EQ(tax.Tax_Percentage[i], c.rates[i] / 10000.0);
            EXPECT_NEAR(tax.Tax_multiplier[i], c.multipliers[i], 1e-12) << i;
            // Tax_Data packs a description for all four taxes, but one is kept only where the rate
            // is not zero.
            EXPECT_EQ(tax.Tax_desc[i].isEmpty(), c.rates[i] == 0) << i;
            sum += c.multipliers[i];
        }
        EXPECT_NEAR(tax.Tax_Multiplier_Total, c.total, 1e-12);
        // With no exemptions the item tax is the sum of the adjusted multipliers, not
        // Tax_Multiplier_Total.
        EXPECT_NEAR(tax.Calc_Tax_for_item(0, QString()), sum, 1e-12);
    }
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(TaxObject, ExemptionsByCustomerWalkInSiteAndItemGroup)
{
    // Rates of 17 and 1 percent make each result tell which taxes were left out: 0.18 none, 0.17
    // tax 1, 0.01 tax 0, and 0 both.
    Insert_Code_Line(2, 1, "x", Tax_Data(0, {170000, 10000, 0, 0}, "FFFFFF"));
    // A zero in a key column matches any value, so the row with tax code 0 also applies to code 1.
    // Customer 100 with group 5 therefore loses tax 1 by the first row and tax 0 by the second.
    env.Exec_Raw(R"(
insert into ZU_TAX_EXEMPTIONS (TXE_TAX_CODE, TXE_CUST_CODE, TXE_WALKIN_CUST, TXE_SITE_NUM, TXE_ITEM_TAX_GRP,
  TXE_TAX0_EXMPTED, TXE_TAX1_EXMPTED, TXE_TAX2_EXMPTED, TXE_TAX3_EXMPTED) values
  (0, 100, 0, 0, 0, 'F', 'T', 'F', 'F'),
  (1, 100, 0, 0, 5, 'T', 'F', NULL, NULL),
  (1, 200, 0, 0, 0, 'T', 'F', 'F', 'F'),
  (9, 0, 0, 0, 6, 'T', 'T', 'T', 'T'),
  (1, 0, 0, 77, 0, 'T', 'F', 'F', 'F'),
  (1, 0, 3, 0, 7, 'F', 'T', 'F', 'F');
insert into ZU_ITEMS (ITEM_CODE, ITM_TAX_CODE) values ('CEM-5', 5);
)");
    struct TCase {
        int cust, walkin, site, group;
        QString item;
        double expected;
    };
    // A group of -1 has the group looked up by item code with the blanks around it ignored: "
    // CEM-5 " finds group 5. GRAVEL has no item row, so only the exemption for all groups applies.
    const std::vector<TCase> cases = {
        {100, 0, 0, 0, {}, 0.17},   // tax 1 is left out for every item of customer 100
        {100, 0, 0, 6, {}, 0.17},
        {100, 0, 0, 5, {}, 0.0},    // ... and tax 0 for group 5
        {200, 0, 0, 5, {}, 0.01},   // the group 5 row is customer 100's
        {300, 0, 0, 5, {}, 0.18},
        {300, 0, 0, 6, {}, 0.18},   // the group 6 row is of another tax code
        {300, 0, 77, 6, {}, 0.01},
        {100, 0, 77, 6, {}, 0.0},   // two rows for all items combine
        {300, 3, 0, 7, {}, 0.17},
        {300, 4, 0, 7, {}, 0.18},
        {100, 0, 0, -1, "  CEM-5 ", 0.0},  // the group of the item
        {100, 0, 0, -1, "GRAVEL", 0.17},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString("cust %1 walk-in %2 site %3 group %4 item %5")
                         .arg(c.cust).arg(c.walkin).arg(c.site).arg(c.group).arg(c.item).toStdString());
        // The item and group come before the site here, unlike in TCase.
        EXPECT_NEAR(Calc_Item_Tax(1, c.cust, c.walkin, false, c.item, c.group, c.site), c.expected, 1e-12);
    }
}

TEST_F(TaxObject, BuildFailsOnAnUnreadableRateOrFlag)
{
    // A failed build gives -1, which cannot be mistaken for an item without tax.
    EXPECT_EQ(Calc_Item_Tax(42, 100, 0, false, "X", 0, 0), -1);
    EXPECT_TRUE(messages.lines.contains(Shown("Field Not Found > RATE , Tbl : 2 , Rec : 42")))
        << messages.lines.join('\n').toStdString();

    // A failed build is not a built object: the same identification is built again.
    ttax_object tax;
    EXPECT_FALSE(tax.Build_Object(42, 100, false, 0, 0));
    // No cache reset stands between the two builds, so this also shows that a line that was not
    // found is not remembered as missing.
    Insert_Code_Line(2, 42, "x", Tax_Data(0, {170000, 0, 0, 0}, "FFFFFF"));
    EXPECT_TRUE(tax.Build_Object(42, 100, false, 0, 0));
    EXPECT_DOUBLE_EQ(tax.Calc_Tax_for_item(0, QString()), 0.17);

    messages.lines.clear();
    env.Exec_Raw("delete from ZUKNFLDDEF where KINDID = 20 and FIELDNAME = 'TAX3_OVER_TAX2'");
    Insert_Code_Line(2, 1, "x", Tax_Data(0, {170000, 0, 0, 0}, "FFFFFF"));
    EXPECT_EQ(Calc_Item_Tax(1, 100, 0, false, "X", 0, 0), -1);
    EXPECT_EQ(messages.lines, QStringList{Shown("Field Not Found > TAX3_OVER_TAX2 , Tbl : 2 , Rec : 1")});
}

TEST_F(TaxObject, ExemptionQueryIsShownOpenWithItsValuesBound)
{
    Insert_Code_Line(2, 1, "x", Tax_Data(0, {170000, 0, 0, 0}, "FFFFFF"));
    env.Exec_Raw("insert into ZU_TAX_EXEMPTIONS (TXE_TAX_CODE, TXE_CUST_CODE, TXE_WALKIN_CUST, TXE_SITE_NUM, "
                 "TXE_ITEM_TAX_GRP, TXE_TAX0_EXMPTED) values (1, 4321, 0, 0, 5, 'T')");
    Debug_Mode = 0;
    QString sql;
    // Stays -1 if the hook is not called or the query it gets is closed.
    int rows = -1;
    Set_Debug_Query_Window_Hook([&](TDRXQVQuery& q) {
        sql = q.SQL.Text();
        rows = q.Active() ? q.RecordCount() : -1;
    });
    ttax_object tax;
    // The numbers are chosen so that they would stand out in the SQL text if they were written
    // into it. The row is still found because its zeros for site and walk-in customer match any.
    ASSERT_TRUE(tax.Build_Object(1, 4321, false, 8765, 6543));
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(sql.contains("from ZU_TAX_EXEMPTIONS")) << sql.toStdString();
    for (const char* value : {"4321", "8765", "6543"}) EXPECT_FALSE(sql.contains(value)) << sql.toStdString();
}

TEST_F(TaxObject, BuildingAgainWithTheSameIdentificationCostsNothing)
{
    Insert_Code_Line(2, 1, "x", Tax_Data(0, {170000, 10000, 0, 0}, "FFFFFF"));
    Insert_Code_Line(30, 1, "x", Pack({{1, "5"}, {5, "0"}, {9, "F"}}));
    env.Exec_Raw("insert into ZU_TAX_EXEMPTIONS (TXE_TAX_CODE, TXE_CUST_CODE, TXE_WALKIN_CUST, TXE_SITE_NUM, "
                 "TXE_ITEM_TAX_GRP, TXE_TAX0_EXMPTED) values (1, 100, 0, 0, 5, 'T')");
    Debug_Mode = 0;
    int shown = 0;
    // The exemption query is shown once per real build, so the counter tells whether the database
    // was asked again.
    Set_Debug_Query_Window_Hook([&](TDRXQVQuery&) { ++shown; });

    ttax_object tax;
    ASSERT_TRUE(tax.Build_Object(1, 100, true, 0, 0));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(tax.Items_tax_methods.Count(), 1);
    EXPECT_DOUBLE_EQ(tax.Calc_Tax_for_item(5, QString()), 0.01);

    // With the rows gone, a second build that read anything would lose the exemption and the item
    // group method.
    env.Exec_Raw("delete from ZU_TAX_EXEMPTIONS; delete from ZUVALUES where TABLEID = 30");
    // The price flag is not part of the identification: false is passed, yet the object keeps the
    // true of the first build.
    EXPECT_TRUE(tax.Build_Object(1, 100, false, 0, 0));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(tax.Items_Prices_Include_Tax);
    EXPECT_EQ(tax.Items_tax_methods.Count(), 1);
    EXPECT_DOUBLE_EQ(tax.Calc_Tax_for_item(5, QString()), 0.01);

    // Another site is another object: built from what is there now.
    EXPECT_TRUE(tax.Build_Object(1, 100, false, 1, 0));
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(tax.Items_Prices_Include_Tax);
    EXPECT_EQ(tax.Items_tax_methods.Count(), 0);
    EXPECT_DOUBLE_EQ(tax.Calc_Tax_for_item(5, QString()), 0.18);
}

TEST_F(TaxObject, ItemTaxMethodsOfBothGroupTables)
{
    // Line 0 names table 30 for all tax codes; tax code 3 adds table 31; table 32 is no one's.
    Insert_Code_Line(2, 3, "x", Tax_Data(31, {170000, 0, 0, 0}, "FFFFFF"));
    Insert_Code_Line(30, 1, "x", Pack({{1, "5"}, {5, "40"}, {9, "F"}}));
    Insert_Code_Line(31, 4, "x", Pack({{1, "6"}, {5, "0"}, {9, "T"}}));
    Insert_Code_Line(32, 1, "x", Pack({{1, "9"}, {5, "40"}, {9, "F"}}));
    // "TFT" from place 5 fills TAX_OVER_TAX, TAX_BY_QTY and BREAK_BY_LINE. The fixed amount is in
    // hundredths, so 250 becomes 2.5.
    Insert_Code_Line(40, 1, "x", Pack({{1, "11"}, {5, "TFT"}, {8, "0"}, {12, "1000"}, {16, "250"}, {22, "1.5"}}));
    // DEVIDER is left blank, and like a multiplier of 0 it is read as 1.
    Insert_Code_Line(40, 2, "x", Pack({{1, "12"}, {5, "FTF"}, {8, "3"}, {16, "0"}}));

    ttax_object tax;
    ASSERT_TRUE(tax.Build_Object(3, 100, false, 0, 0));
    EXPECT_EQ(tax.Items_tax_tbl, 31);
    EXPECT_EQ(tax.Items_tax_tbl_all, 30);
    // One method from each of tables 30 and 31. Group 9 of table 32 would make it three.
    ASSERT_EQ(tax.Items_tax_methods.Count(), 2);

    const titem_tax_method_object* g5 = tax.Items_tax_methods.Find("5");
    ASSERT_NE(g5, nullptr);
    EXPECT_EQ(g5->Item_tax_group, 5);
    // Item_taxed is the reverse of the packed ITEM_NOT_TAXED: "F" for group 5 means taxed.
    EXPECT_TRUE(g5->Item_taxed);
    EXPECT_EQ(g5->Item_taxs_tbl, 40);
    ASSERT_EQ(g5->item_taxs_def.Count(), 2);
    const Titem_tax_object* t11 = g5->item_taxs_def.Find("11");
    ASSERT_NE(t11, nullptr);
    EXPECT_EQ(t11->Item_tax_group, 5);
    EXPECT_EQ(t11->Tax_code, 11);
    EXPECT_TRUE(t11->Tax_over_tax);
    EXPECT_FALSE(t11->Tax_by_qty);
    EXPECT_TRUE(t11->Tax_break_by_line);
    EXPECT_EQ(t11->multiplier, 1);  // 0 is read as 1
    EXPECT_EQ(t11->Devider, 1000);
    EXPECT_DOUBLE_EQ(t11->Fixed_amount, 2.5);
    EXPECT_DOUBLE_EQ(t11->Printed_percentage, 1.5);
    const Titem_tax_object* t12 = g5->item_taxs_def.Find("12");
    ASSERT_NE(t12, nullptr);
    EXPECT_TRUE(t12->Tax_by_qty);
    EXPECT_EQ(t12->multiplier, 3);
    EXPECT_EQ(t12->Devider, 1);
    EXPECT_DOUBLE_EQ(t12->Fixed_amount, 0);

    const titem_tax_method_object* g6 = tax.Items_tax_methods.Find("6");
    ASSERT_NE(g6, nullptr);
    EXPECT_FALSE(g6->Item_taxed);
    // A list number of 0 names no specific-tax table, so the group has no definitions.
    EXPECT_EQ(g6->item_taxs_def.Count(), 0);
}
