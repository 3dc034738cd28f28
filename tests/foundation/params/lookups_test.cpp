/*
 * Tests of three lookups of a single value: Get_Values_Desc reads the description of a code line,
 * Get_Lookup_Value searches the rows of a select by one field, and Get_DbSelect_Value completes a
 * stored statement with a code and runs it. They share code table 70, whose texts hold single,
 * double and doubled quotes, and a capture of the messages reported. The cases check that a value
 * is matched as data and does not turn into SQL.
 */
#include "foundation/params/lookups.h"

#include "foundation/params/tables_error.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

// Code table 70 serves as the looked-up table: integer LINEID, text DESCRIPTION.
class Lookups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A global setting that another test may have changed, so it is put to a known value
        // first.
        Value_Err_Msg_Mode = 0;
        Insert_Code_Line(70, 1, "O'Brien", "");
        Insert_Code_Line(70, 2, "Smith", "");
        Insert_Code_Line(70, 3, "O", "");
        Insert_Code_Line(70, 4, "say \"hi\"", "");
        Insert_Code_Line(70, 5, "O' or ''='", "");
    }

    TDb_Env env;
    TMessage_Capture messages;
};

const QString Lines_70 = "select LINEID, DESCRIPTION, 1.5 as RATE from ZUVALUES where TABLEID = 70 order by LINEID desc";

TEST_F(Lookups, ValuesDescReadsOneLine)
{
    EXPECT_EQ(Get_Values_Desc(70, 2), "Smith");
    // A missing line and a table without lines both give an empty string and raise nothing.
    EXPECT_EQ(Get_Values_Desc(70, 9), "");
    EXPECT_EQ(Get_Values_Desc(71, 2), "");
}

TEST_F(Lookups, LookupValueFiltersOnTheByFieldByItsClass)
{
    // report is the message expected, empty for none; raises marks a value on which the call
    // throws instead of returning.
    struct Case {
        QString by;
        QString result;
        QString value;
        QString want;
        QString report = {};
        bool raises = false;
    };
    const Case cases[] = {
        {.by = "DESCRIPTION", .result = "LINEID", .value = "O'Brien", .want = "1"},
        {.by = "DESCRIPTION", .result = "LINEID", .value = "O' or ''='", .want = "5"},
        {.by = "DESCRIPTION", .result = "LINEID", .value = "say \"hi\"", .want = "4"},
        {.by = "DESCRIPTION", .result = "LINEID", .value = "smith   ", .want = "2"},
        {.by = "DESCRIPTION", .result = "LINEID", .value = "Nobody", .want = ""},
        {.by = "DESCRIPTION", .result = "LINEID", .value = "", .want = ""},
        {.by = "LINEID", .result = "DESCRIPTION", .value = " 2", .want = "Smith"},
        {.by = "LINEID", .result = "DESCRIPTION", .value = "9", .want = ""},
        {.by = "LINEID", .result = "DESCRIPTION", .value = "2 or 1=1", .want = "", .raises = true},
        {.by = "RATE", .result = "DESCRIPTION", .value = "1.5", .want = "O' or ''='",
         .report = "InvalID Lookup By Field Class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by.toStdString() + " = <" + c.value.toStdString() + ">");
        messages.lines.clear();
        if (c.raises) EXPECT_THROW(Get_Lookup_Value(Lines_70, c.by, c.result, c.value), EDrxError);
        else EXPECT_EQ(Get_Lookup_Value(Lines_70, c.by, c.result, c.value), c.want);
        // Checked after a throw too: a refused integer raises without leaving a message.
        EXPECT_EQ(messages.lines, c.report.isEmpty() ? QStringList() : QStringList{c.report});
    }
}

TEST_F(Lookups, DbSelectValueAppendsTheCodeAsALiteral)
{
    struct Case {
        QString sql;
        QString value;
        bool text;
        QString want;
        QString report = {};  // the statement named after "InvalID Sql Operations :"
    };
    const QString by_name = "select LINEID from ZUVALUES where TABLEID = 70 and DESCRIPTION = ";
    const QString by_line = "select DESCRIPTION from ZUVALUES where TABLEID = 70 and LINEID = ";
    // As a number, "2 or 1=1" is refused and reported; as text, a code with a quote and a delete
    // in it is just a literal that matches no row. After "0-" the code -2 must give 0 - (-2) = 2
    // and find Smith, whereas joined bare it would read "0--2", in which the two dashes start a
    // comment.
    const Case cases[] = {
        {.sql = by_name, .value = "O'Brien", .text = true, .want = "1"},
        {.sql = by_name, .value = "say \"hi\"  ", .text = true, .want = "4"},
        {.sql = by_name, .value = "", .text = true, .want = ""},
        {.sql = by_line, .value = "2", .text = false, .want = "Smith"},
        {.sql = "select DESCRIPTION from ZUVALUES where TABLEID = 70 and LINEID = 0-", .value = "-2", .text = false,
         .want = "Smith"},
        {.sql = by_line, .value = "2 or 1=1", .text = false, .want = "", .report = by_line + "2 or 1=1"},
        {.sql = by_line, .value = "2; delete from ZUVALUES --", .text = false, .want = "",
         .report = by_line + "2; delete from ZUVALUES --"},
        {.sql = by_name, .value = "x'; delete from ZUVALUES; --", .text = true, .want = ""},
        // A stored double quote becomes a single quote before the code is added.
        {.sql = "select LINEID from ZUVALUES where DESCRIPTION = \"Smith\" and LINEID = ", .value = "2",
         .text = false, .want = "2"},
        // A stored statement that writes is refused before it runs.
        {.sql = "delete from ZUVALUES where TABLEID = 70 and LINEID = ", .value = "2", .text = false, .want = "",
         .report = "delete from ZUVALUES where TABLEID = 70 and LINEID = 2"},
        {.sql = "select NO_SUCH from ZUVALUES where LINEID = ", .value = "2", .text = false, .want = "",
         .report = "select NO_SUCH from ZUVALUES where LINEID = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString() + "<" + c.value.toStdString() + ">");
        messages.lines.clear();
        // The result field has to be one the statement selects, so it is chosen by how the
        // statement begins. The second argument stays LINEID even where that column is not
        // selected.
        const QString result = c.sql.startsWith("select DESCRIPTION") ? "DESCRIPTION" : "LINEID";
        EXPECT_EQ(Get_DbSelect_Value(c.sql, "LINEID", result, c.value, c.text), c.want);
        EXPECT_EQ(messages.lines,
                  c.report.isEmpty() ? QStringList() : QStringList{"InvalID Sql Operations :" + c.report});
    }
    EXPECT_EQ(Get_Values_Desc(70, 2), "Smith");  // nothing was run from a code or a writing statement

    // A text code's quotes, colons and letters reach the statement as one literal.
    const QString hebrew = QString::fromUtf8("\u05D0\u05D1 :A -- ';");
    // Added after the cases above so that they do not see it. The same text is then found by both
    // ways, as a literal in a statement and as a lookup value.
    Insert_Code_Line(70, 8, hebrew, "");
    EXPECT_EQ(Get_DbSelect_Value(by_name, "LINEID", "LINEID", hebrew, true), "8");
    EXPECT_EQ(Get_Lookup_Value(Lines_70, "DESCRIPTION", "LINEID", hebrew), "8");
}

}  // namespace
