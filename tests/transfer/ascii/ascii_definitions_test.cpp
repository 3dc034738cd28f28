/*
 * Checks how transfer definitions and their fields are read from the database, and how the
 * delimited and fixed layouts choose among those fields. The fixture stores two definitions whose
 * texts carry stray blanks, null columns and fields out of order, so that trimming, defaults and
 * sorting show in the results. Each test runs once per database path, native and ODBC, and both
 * must give the same answers.
 */
#include "transfer/ascii/ascii_definitions.h"

#include "foundation/db/db_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reduces a list to its field numbers, so one comparison checks both which fields were chosen and
// their order.
std::vector<int> Field_Numbers(const std::vector<TAscii_Fld_Def>& fields)
{
    std::vector<int> numbers;
    for (const TAscii_Fld_Def& f : fields) numbers.push_back(f.FIELD_NO);
    return numbers;
}

// Definition 7: delimited by a blank, three fields stored out of order; definition 8 (tab) has one.
class AsciiDefinitions : public ::testing::TestWithParam<TDb_Path> {
protected:
    AsciiDefinitions() : env(GetParam())
    {
        // The table and file names have blanks around them that must go, while the delimiter is
        // itself a blank that must stay.
        Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, ASCII_DEF_DESC, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, "
                 "DELIMITED, DELIMITER, END_OF_LINE, DELETE_FILE_AFTER_INPUT, OS_OPER_BEFORE, OS_OPER_AFTER) "
                 "values (7, 'Orders', ' ZU_ORDERS ', 12, ' C:\\in\\IMP7.txt,cnt.txt ', 'T', ' ', 1, 'T', 3, 4)"_s);
        // Columns not named here stay null, which the first test uses to check the defaults.
        Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, DELIMITED, DELIMITER) values (8, 'T', char(9))"_s);
        // Field 3 is inserted before 1 and 2, so insertion order cannot pass for field order. Its
        // serial is 0 and its length 3, which puts it in the fixed layout only.
        Exec_Sql(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, LOCATION, LEN, SERIAL_ASCII, "
                 "AFD_TYPE, AFD_INDEX, SELECT_TYPE, AFD_DEF, PICTURE, IS_HEX, BOOLEAN_TRUE, MINUTE_LEN) "
                 "values (7, 3, ' NOTE ', 11, 3, 0, 4, 'F', 3, '  [%NOW] ', ' trim ', 'T', ' Y ', 2)"_s);
        // Serial 2 with length 0: this field belongs to the delimited layout only.
        Exec_Sql(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, LOCATION, LEN, SERIAL_ASCII, AFD_TYPE) "
                 "values (7, 1, 'ORDER_NO', 0, 0, 2, 1)"_s);
        // Serial 1 and length 10 put this field in both layouts.
        Exec_Sql(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, LOCATION, LEN, SERIAL_ASCII, "
                 "AFD_TYPE, AFD_INDEX) values (7, 2, 'BRANCH', 1, 10, 1, 1, 'T')"_s);
        Exec_Sql(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII) "
                 "values (8, 1, 'OTHER', 1)"_s);
    }

    TDb_Env env;
};

TEST_P(AsciiDefinitions, ADefinitionIsReadWithItsDelimiterAsStored)
{
    const std::optional<TAscii_Def> def = Load_Ascii_Def(7);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->ASCII_DEF_ID, 7);
    EXPECT_EQ(def->TABLE_NAME, u"ZU_ORDERS"_s);
    EXPECT_EQ(def->TBL_DEF_NUMBER, 12);
    EXPECT_EQ(def->FILE_NAME, u"C:\\in\\IMP7.txt,cnt.txt"_s);
    EXPECT_TRUE(def->Is_Delimited());
    // Trimming this column like the others would leave no delimiter at all.
    EXPECT_EQ(def->DELIMITER, u" "_s);
    EXPECT_EQ(def->END_OF_LINE, 1);
    EXPECT_TRUE(def->Delete_File_After_Input());
    EXPECT_EQ(def->OS_OPER_BEFORE, 3);
    EXPECT_EQ(def->OS_OPER_AFTER, 4);

    const std::optional<TAscii_Def> tab = Load_Ascii_Def(8);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->DELIMITER, u"\t"_s);
    // From here the null columns of definition 8 are read as empty text, false and 0.
    EXPECT_TRUE(tab->TABLE_NAME.isEmpty());
    EXPECT_FALSE(tab->Delete_File_After_Input());
    EXPECT_EQ(tab->OS_OPER_BEFORE, 0);
}

TEST_P(AsciiDefinitions, AMissingDefinitionIsReportedWithoutAnError)
{
    // A missing definition gives an empty optional, and missing fields an empty list; neither
    // throws, unlike the database errors tested below.
    EXPECT_FALSE(Load_Ascii_Def(99).has_value());
    EXPECT_TRUE(Load_Ascii_Fld_Defs(99).empty());
}

TEST_P(AsciiDefinitions, FieldsComeInFieldOrderWithTrimmedTexts)
{
    const std::vector<TAscii_Fld_Def> fields = Load_Ascii_Fld_Defs(7);
    // Stops the test if the size is wrong, since the lines below index fields 1 and 2.
    ASSERT_EQ(Field_Numbers(fields), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(fields[1].FIELDNAME, u"BRANCH"_s);
    EXPECT_TRUE(fields[1].Is_Key());
    EXPECT_EQ(fields[1].Afd_Type(), TAfd_Type::Integer);

    const TAscii_Fld_Def& note = fields[2];
    EXPECT_EQ(note.ASCII_DEF_ID, 7);
    EXPECT_EQ(note.FIELDNAME, u"NOTE"_s);
    EXPECT_EQ(note.LOCATION, 11);
    EXPECT_EQ(note.LEN, 3);
    EXPECT_EQ(note.Afd_Type(), TAfd_Type::String);
    EXPECT_FALSE(note.Is_Key());
    EXPECT_EQ(note.SELECT_TYPE, 3);
    // The default text keeps its outer blanks here, while PICTURE and BOOLEAN_TRUE are trimmed.
    EXPECT_EQ(note.AFD_DEF, u"  [%NOW] "_s);
    EXPECT_EQ(note.PICTURE, u"trim"_s);
    EXPECT_TRUE(note.Is_Hex());
    EXPECT_EQ(note.BOOLEAN_TRUE, u"Y"_s);
    EXPECT_EQ(note.MINUTE_LEN, 2);
    EXPECT_EQ(note.YEAR_FROM, 0);  // null
}

TEST_P(AsciiDefinitions, TheLayoutsPickTheirFields)
{
    const std::vector<TAscii_Fld_Def> fields = Load_Ascii_Fld_Defs(7);
    // Sorted by serial, not by field number: field 2 has serial 1 and field 1 has serial 2. Field
    // 3 is left out for its serial 0.
    EXPECT_EQ(Field_Numbers(Delimited_Layout(fields)), (std::vector<int>{2, 1}));  // SERIAL_ASCII 1, 2
    // Field 1 is left out for its length 0; fields 2 and 3 start at 1 and 11.
    EXPECT_EQ(Field_Numbers(Fixed_Layout(fields)), (std::vector<int>{2, 3}));      // LEN above 0
}

TEST_P(AsciiDefinitions, DatabaseErrorsReachTheCaller)
{
    // The tables are dropped one at a time, so each throw comes from the loader whose own table is
    // gone.
    Exec_Sql(u"drop table ZUASCIIFLDDEF"_s);
    EXPECT_THROW(Load_Ascii_Fld_Defs(7), EDb_Error);
    Exec_Sql(u"drop table ZUASCIIDEF"_s);
    EXPECT_THROW(Load_Ascii_Def(7), EDb_Error);
}

// The path's name becomes the test's suffix, so a failure shows which of the two it came from.
INSTANTIATE_TEST_SUITE_P(Paths, AsciiDefinitions, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
