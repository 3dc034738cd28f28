/*
 * Checks how a comma-separated item list is turned into a list of values by Build_Vars_Array and
 * Build_Vars_Array_Raw. An item in brackets is a literal or a macro, and any other item names a
 * field of the open query. The fixture sets up a one-row table, a date format and a fixed clock,
 * and Build runs either variant and returns the values as texts. The plain variant gives values
 * marked up for use in an expression, the raw one gives them bare.
 */
#include "foundation/db/vars_array.h"
#include "foundation/db/query.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

// Gives an unassigned value a visible mark, so that it cannot be mistaken for an empty text.
QStringList Texts(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values) out << (v.isValid() ? v.toString() : QStringLiteral("<unassigned>"));
    return out;
}

}  // namespace

class BuildVarsArray : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Date literals that differ from day numbers.
        env.Write_File("dates.trn", "DATE=='[&0]-[&1]-[&2]T[&3]:[&4]:[&5]';\n");
        // Both files have to exist before Reconnect, which is what makes the connection use them.
        env.Write_Ini("[GENERAL]\ndb_def=" + env.Path("db.def").toUtf8() + "\ndb_Sql_Trn=" + env.Path("dates.trn").toUtf8()
                      + "\n");
        env.Reconnect();
        env.Exec_Raw("create table T_VARS (CUST_CODE TEXT, QTY INTEGER, PRICE REAL, DUE DATETIME, "
                      "DONE BOOLEAN, PIC BLOB)");
        env.Exec_Raw("insert into T_VARS values ('C-17', 42, 2.5, 45721.75, 1, x'00')");
        q.SQL.SetText("select * from T_VARS");
        q.Open();
    }
    // The translation list is global, so entries added by one test must not reach the next.
    void TearDown() override { Calc_Fld_Trn_List.reset(); }

    QStringList Build(const QString& items, bool raw, int table = 77)
    {
        // A leftover element shows that the call replaces the list instead of appending to it.
        QVariantList values{"stale"};
        if (raw)
            Build_Vars_Array_Raw(items, table, q, values);
        else
            Build_Vars_Array(items, table, q, values);
        return Texts(values);
    }

    TDb_Env env;
    TManual_Clock clock{Encode_Date_Time(2025, 3, 5, 9, 30, 0)};
    TDRXQVQuery q;
};

TEST_F(BuildVarsArray, LiteralMacroAndField)
{
    const QString now_literal = "'2025-03-05T09:30:00'";
    // In the plain variant a text carries one leading double quote and no closing one; the raw
    // variant leaves it out. The macro reads the same in both.
    EXPECT_EQ(Build("[5],[%NOW],CUST_CODE,", false), (QStringList{"5", now_literal, "\"C-17"}));
    EXPECT_EQ(Build("[5],[%NOW],CUST_CODE,", true), (QStringList{"5", now_literal, "C-17"}));
}

TEST_F(BuildVarsArray, RawGivesEachElementsSource)
{
    QVariantList values;
    // Starts with an entry to show that the sources are replaced too; the empty item list further
    // down must leave none.
    QList<TVar_Source> sources{TVar_Source::Date_Field};
    Build_Vars_Array_Raw("[45000],[%NOW],DUE,QTY,CUST_CODE,PRICE,", 77, q, values, &sources);
    EXPECT_EQ(sources, (QList<TVar_Source>{TVar_Source::Bracketed, TVar_Source::Bracketed, TVar_Source::Date_Field,
                                           TVar_Source::Other_Field, TVar_Source::Other_Field,
                                           TVar_Source::Other_Field}));
    Build_Vars_Array_Raw("", 77, q, values, &sources);
    EXPECT_TRUE(sources.isEmpty());
}

TEST_F(BuildVarsArray, ElementsByFieldClass)
{
    // Day 45721.75 is 2025-03-05 18:00, which the plain variant writes in the configured date
    // format and the raw one leaves as a number. Boolean and blob fields give no value.
    const QString items = "CUST_CODE,QTY,PRICE,DUE,DONE,PIC,";
    EXPECT_EQ(Build(items, false), (QStringList{"\"C-17", "42", "2.5", "'2025-03-05T18:00:00'",
                                                "<unassigned>", "<unassigned>"}));
    EXPECT_EQ(Build(items, true),
              (QStringList{"C-17", "42", "2.5", "45721.75", "<unassigned>", "<unassigned>"}));
}

TEST_F(BuildVarsArray, Literals)
{
    // The raw variant turns an integer literal into its number: "007" becomes 7 and "$10", read as
    // hexadecimal, becomes 16. What is not an integer stays as written.
    struct {
        const char* item;
        const char* plain;
        const char* raw;
    } cases[] = {
        {"[007]", "007", "7"},
        {"[$10]", "$10", "16"},
        {"[5a]", "5a", "5a"},
        {"[5 ]", "5 ", "5 "},                           // trailing blank: not an integer
        {"[-099999999]", "-099999999", "-099999999"},  // the no-number value stays as written
        {"[]", "", ""},
        {"[", "", ""},
    };
    for (const auto& c : cases) {
        const QString items = QString(c.item) + ",";
        EXPECT_EQ(Build(items, false), QStringList{c.plain}) << c.item;
        EXPECT_EQ(Build(items, true), QStringList{c.raw}) << c.item;
    }
}

TEST_F(BuildVarsArray, ItemsTrimmedAndAnUnterminatedLastItemCounts)
{
    struct {
        const char* items;
        QStringList elements;
    } cases[] = {
        {"  [5] ,\tQTY , ", {"5", "42"}},
        {"[5],QTY", {"5", "42"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Build(c.items, true), c.elements) << c.items;
}

TEST_F(BuildVarsArray, CalculatedFieldNamesTranslatedPerTable)
{
    // The key is the table number followed by the calculated name, and Calc_Name holds the real
    // field to read. Thus "c_qnt" for table 77 finds "77C_QNT", whatever its case, and reads QTY.
    // Table 78 has no entry, so the name is looked up as a field and raises.
    Calc_Fld_Trn_List = std::make_unique<TOwned_String_List<TMyTrn_Calc_Fld_Obj>>();
    auto entry = std::make_unique<TMyTrn_Calc_Fld_Obj>();
    entry->Calc_Name = "QTY";
    entry->Tbl_id = 77;
    Calc_Fld_Trn_List->Add("77C_QNT", std::move(entry));

    EXPECT_EQ(Build("c_qnt,CUST_CODE,", true, 77), (QStringList{"42", "C-17"}));
    EXPECT_THROW(Build("C_QNT,", true, 78), EDrxError);
}

TEST_F(BuildVarsArray, UnknownFieldRaises)
{
    EXPECT_THROW(Build("[1],NO_SUCH,", false), EDrxError);
    EXPECT_THROW(Build("[1],,", true), EDrxError);  // an empty item names no field
}
