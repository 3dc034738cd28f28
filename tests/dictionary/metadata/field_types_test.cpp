/*
 * Pins down how numeric field codes and short text values are classified. The first test runs a
 * table of codes through three functions, so that family, value type and grid flag are checked
 * together for the same code, and then tries the borders of two range checks. The other two tests
 * hold the text rules: a value counts as a whole, and letter case matters for a table type unless
 * the caller says otherwise.
 */
#include "dictionary/metadata/field_types.h"

#include <gtest/gtest.h>

TEST(FieldTypes, FamiliesAndGridColumns)
{
    struct Case {
        int code;
        TField_Family family;
        int value_type;
        bool grid;
    };
    // The codes sit at the edges of the blocks. 100, 200, 300 and 400 are plain and keep their own
    // number as value type; 101 to 199 belongs to a calculated family whose value type is the rest
    // after the hundred, so 199 gives 99. The 400 block differs: 401 and 499 both give 2.
    const Case cases[] = {
        {.code = 100, .family = TField_Family::Plain, .value_type = 100, .grid = false},
        {.code = 101, .family = TField_Family::Calc_Table, .value_type = 1, .grid = true},
        {.code = 199, .family = TField_Family::Calc_Table, .value_type = 99, .grid = true},
        {.code = 200, .family = TField_Family::Plain, .value_type = 200, .grid = false},
        {.code = 201, .family = TField_Family::Calc_Second, .value_type = 1, .grid = true},
        {.code = 299, .family = TField_Family::Calc_Second, .value_type = 99, .grid = true},
        {.code = 300, .family = TField_Family::Plain, .value_type = 300, .grid = false},
        {.code = 301, .family = TField_Family::Calc_Lookup, .value_type = 1, .grid = true},
        {.code = 399, .family = TField_Family::Calc_Lookup, .value_type = 99, .grid = true},
        {.code = 400, .family = TField_Family::Plain, .value_type = 400, .grid = false},
        {.code = 401, .family = TField_Family::Calc_Price, .value_type = 2, .grid = true},
        {.code = 499, .family = TField_Family::Calc_Price, .value_type = 2, .grid = true},
        {.code = 999, .family = TField_Family::Sub_Table_Disp, .value_type = 999, .grid = false},
        {.code = 1000, .family = TField_Family::Sub_Table, .value_type = 1000, .grid = false},
        {.code = 500, .family = TField_Family::Unknown, .value_type = 500, .grid = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Field_Family(c.code), c.family);
        EXPECT_EQ(Calc_Value_Type(c.code), c.value_type);
        EXPECT_EQ(Calc_Has_Grid_Column(c.code), c.grid);
    }
    // The two ranges end one apart: 999 is past the first but still inside the second.
    EXPECT_TRUE(Is_Range_Field_Type(998));
    EXPECT_FALSE(Is_Range_Field_Type(999));
    EXPECT_TRUE(Is_Export_Field_Type(999));
    EXPECT_FALSE(Is_Export_Field_Type(1000));
}

TEST(FieldTypes, BehaveIsTheWholeValueInAnyCase)
{
    EXPECT_EQ(Parse_Behave(QStringLiteral("view")), TField_Behave::View);
    EXPECT_EQ(Parse_Behave(QStringLiteral("Hidden")), TField_Behave::Hidden);
    // Trailing blanks are dropped before the comparison, a leading blank is not.
    EXPECT_EQ(Parse_Behave(QStringLiteral("MUST      ")), TField_Behave::Must);
    EXPECT_EQ(Parse_Behave(QStringLiteral("HIDDEN,VIEW")), TField_Behave::Normal);
    EXPECT_EQ(Parse_Behave(QStringLiteral(" HIDDEN")), TField_Behave::Normal);
    EXPECT_EQ(Parse_Behave(QString()), TField_Behave::Normal);
}

TEST(FieldTypes, TableTypeWholeValue)
{
    EXPECT_TRUE(Is_Table_Type(QStringLiteral("TRAN TABLE"), Table_Type::Tran_Table, false));
    EXPECT_FALSE(Is_Table_Type(QStringLiteral("tran table"), Table_Type::Tran_Table, false));
    EXPECT_TRUE(Is_Table_Type(QStringLiteral("tran table"), Table_Type::Tran_Table, true));
    // Ignoring case does not loosen the rest: one letter too many still fails.
    EXPECT_FALSE(Is_Table_Type(QStringLiteral("TRAN TABLES"), Table_Type::Tran_Table, true));
}
