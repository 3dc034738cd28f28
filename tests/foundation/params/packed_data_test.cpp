/*
 * Tests of the packed record, a text of 253 positions followed by the marker **, in which fields
 * lie at positions counted from 1. Get_Packed_Field and Put_Packed_Field move raw text,
 * Packed_Text turns a typed value into text, Packed_Value_Error checks a text by field type, and
 * Pack_Fields puts a list of fields into one record or leaves it as it was. The last fixture
 * stores a packed record as a code line and reads it through the system-parameter readers under
 * two locales.
 */
#include "foundation/params/packed_data.h"

#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/date_time.h"

#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

#include <climits>
#include <vector>

namespace {

// A record of digits 1-9 repeated over the 253 positions, then the marker.
QString Digits_Record()
{
    // Neighbouring positions differ, so a write that lands one place off is seen; in a run of
    // equal characters it would not be.
    QString s;
    for (int i = 0; i < Packed_Data_Area; ++i) s += QChar('1' + i % 9);
    return s + Packed_Data_Marker;
}

TEST(PackedData, NewRecordIsBlanksAndMarker)
{
    const QString r = New_Packed_Data();
    EXPECT_EQ(r.size(), 255);
    EXPECT_EQ(r.left(253), QString(253, ' '));
    EXPECT_EQ(r.right(2), "**");
}

TEST(PackedData, ReadsWhatExistsOfAField)
{
    // A field that runs past the end gives the part that exists, without padding: from 6 with size
    // 10 gives "fgh". A start of 0 is moved to 1 and keeps its full size, so size 2 still gives
    // two characters.
    struct {
        const char* name;
        QString data;
        int from;
        int size;
        QString expected;
    } cases[] = {
        {.name = "inside", .data = "abcdefgh", .from = 3, .size = 4, .expected = "cdef"},
        {.name = "runs past the end", .data = "abcdefgh", .from = 6, .size = 10, .expected = "fgh"},
        {.name = "starts past the end", .data = "abcdefgh", .from = 9, .size = 3, .expected = ""},
        {.name = "empty data", .data = "", .from = 1, .size = 5, .expected = ""},
        {.name = "start below 1 reads from 1", .data = "abcdefgh", .from = 0, .size = 2, .expected = "ab"},
        {.name = "no size", .data = "abcdefgh", .from = 2, .size = 0, .expected = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get_Packed_Field(c.data, c.from, c.size), c.expected);
    }
}

TEST(PackedData, WritingPadsOrCutsAndKeepsLengthAndMarker)
{
    const QString digits = Digits_Record();
    // A short text is padded over the old content: positions 3 to 7 become "ab   ", and
    // digits.mid(7) goes on with position 8, as mid counts from 0. The marker is out of reach:
    // from 251 with size 5 stores VWX in 251 to 253. With INT_MAX, from + size does not fit an
    // int, so the end of the field must not be computed that way.
    struct {
        const char* name;
        QString data;
        int from;
        int size;
        QString text;
        QString expected;  // the 253 positions
    } cases[] = {
        {.name = "padded", .data = digits, .from = 3, .size = 5, .text = "ab",
         .expected = digits.left(2) + "ab   " + digits.mid(7, 246)},
        {.name = "cut", .data = digits, .from = 3, .size = 2, .text = "abcdef",
         .expected = digits.left(2) + "ab" + digits.mid(4, 249)},
        {.name = "empty data becomes a new record", .data = "", .from = 1, .size = 3, .text = "x",
         .expected = "x" + QString(252, ' ')},
        {.name = "short data is padded", .data = "abc", .from = 5, .size = 2, .text = "zz",
         .expected = "abc zz" + QString(247, ' ')},
        {.name = "a field running past 253 stops there", .data = digits, .from = 251, .size = 5, .text = "VWXYZ",
         .expected = digits.left(250) + "VWX"},
        {.name = "a field starting at the marker writes nothing", .data = digits, .from = 254, .size = 2,
         .text = "ZZ", .expected = digits.left(253)},
        {.name = "no size writes nothing", .data = digits, .from = 10, .size = 0, .text = "ZZ",
         .expected = digits.left(253)},
        {.name = "a huge size writes what fits", .data = digits, .from = 250, .size = INT_MAX, .text = "ab",
         .expected = digits.left(249) + "ab  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put_Packed_Field changes its argument in place, so it works on a copy of the case's
        // data.
        QString data = c.data;
        Put_Packed_Field(data, c.from, c.size, c.text);
        ASSERT_EQ(data.size(), 255);
        EXPECT_EQ(data.left(253), c.expected);
        EXPECT_EQ(data.right(2), "**");
    }
}

TEST(PackedData, PackedTextOfTypedValues)
{
    // For numbers and dates the field type decides: 45721.75 becomes 45721 as type 3 and stays
    // whole as type 10, while type 11 keeps just the fraction. Dates are day numbers, 2000-01-01
    // being 36526, and times are parts of a day, 18:00 being 18/24 = 0.75. A value that is already
    // a string passes unchanged, blanks included, even for a number field.
    struct {
        const char* name;
        int type;
        QVariant value;
        QString expected;
    } cases[] = {
        {.name = "integer", .type = 1, .value = 42, .expected = "42"},
        {.name = "real", .type = 2, .value = 2.5, .expected = "2.5"},
        {.name = "date drops the time", .type = 3, .value = 45721.75, .expected = "45721"},
        {.name = "date of a QDate", .type = 3, .value = QDate(2000, 1, 1), .expected = "36526"},
        {.name = "date-time number", .type = 10, .value = 45721.75, .expected = "45721.75"},
        {.name = "time keeps the fraction", .type = 11, .value = 45721.375, .expected = "0.375"},
        {.name = "time of a QTime", .type = 11, .value = QTime(18, 0), .expected = "0.75"},
        {.name = "check box", .type = 9, .value = true, .expected = "T"},
        {.name = "yes/no choice", .type = 13, .value = false, .expected = "F"},
        {.name = "text as typed", .type = 4, .value = QString("  a b  "), .expected = "  a b  "},
        {.name = "typed text of a number field stays as typed", .type = 1, .value = QString(" 7 "), .expected = " 7 "},
        {.name = "null", .type = 2, .value = QVariant(), .expected = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Packed_Text(c.type, c.value), c.expected);
    }
}

TEST(PackedData, ValueChecksByType)
{
    // Empty text is accepted for an integer but is an error for a real number or a date. Type 30
    // gets the integer check, and a logical field takes T but not X. Types 4 and 8 accept the
    // texts tried here.
    struct {
        int type;
        QString text;
        QString error;
    } cases[] = {
        {.type = 1, .text = "", .error = ""},
        {.type = 1, .text = " 12 ", .error = ""},
        {.type = 1, .text = "1A", .error = "InvalID Integer DATA...!..!!..!!!"},
        {.type = 30, .text = "x", .error = "InvalID Integer DATA...!..!!..!!!"},
        {.type = 2, .text = "", .error = "InvalID Float DATA...!..!!..!!!"},
        {.type = 2, .text = "abc", .error = "InvalID Float DATA...!..!!..!!!"},
        {.type = 2, .text = "-2.5", .error = ""},
        {.type = 3, .text = "", .error = "InvalID Date...!..!!..!!!"},
        {.type = 3, .text = "45721", .error = ""},
        {.type = 9, .text = "X", .error = "InvalID Logical...!..!!..!!!"},
        {.type = 13, .text = "T", .error = ""},
        {.type = 4, .text = "anything", .error = ""},
        {.type = 8, .text = "x", .error = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QString::number(c.type) + ":" + c.text).toStdString());
        EXPECT_EQ(Packed_Value_Error(c.type, c.text), c.error);
    }
}

TEST(PackedData, RecordWhoseSecondFieldFailsIsRolledBack)
{
    TTemp_Env env;
    TMessage_Capture messages;
    const QString stored = Digits_Record();
    QString data = stored;
    // The first field is valid and would put 7 into positions 1 to 5. The failure of the second
    // must undo that too, so the record equals the stored one again and one message is left.
    EXPECT_FALSE(Pack_Fields(data, {{.Field_Type = 1, .From = 1, .Size = 5, .Value = 7},
                                    {.Field_Type = 2, .From = 6, .Size = 4, .Value = QString("abc")},
                                    {.Field_Type = 4, .From = 10, .Size = 3, .Value = QString("zz")}}));
    EXPECT_EQ(data, stored);
    EXPECT_EQ(messages.lines, QStringList{"InvalID Float DATA...!..!!..!!!"});

    QString empty;
    // The field of type 1000 is passed over without an error: its positions 2 to 4 keep the blanks
    // that pad the 7. The others fill 1 to 5, 6 to 15 and 16, which leaves 253 - 16 = 237 blanks
    // before the marker.
    EXPECT_TRUE(Pack_Fields(empty, {{.Field_Type = 1, .From = 1, .Size = 5, .Value = 7},
                                    {.Field_Type = 1000, .From = 2, .Size = 3, .Value = QString("sub")},
                                    {.Field_Type = 4, .From = 6, .Size = 10, .Value = QString("name")},
                                    {.Field_Type = 9, .From = 16, .Size = 1, .Value = true}}));
    EXPECT_EQ(empty, "7    name      T" + QString(237, ' ') + "**");
}

TEST(PackedData, PackingGivesAWholeRecordAlsoWhenNoFieldIsWritten)
{
    // A field of type 1000 writes nothing, so the cases show what Pack_Fields does to the record
    // itself: short data is padded to 253 positions, longer data is cut there, and the marker
    // takes the last two places even where other characters stood.
    const std::vector<TPacked_Field_Value> sub_table = {{.Field_Type = 1000, .From = 1, .Size = 3}};
    struct {
        const char* name;
        QString data;
        std::vector<TPacked_Field_Value> fields;
        QString expected;  // the 253 positions
    } cases[] = {
        {.name = "short stored data", .data = "abc", .fields = sub_table, .expected = "abc" + QString(250, ' ')},
        {.name = "stored data past the marker", .data = QString(300, 'x'), .fields = {},
         .expected = QString(253, 'x')},
        {.name = "stored data without marker", .data = QString(255, 'y'), .fields = sub_table,
         .expected = QString(253, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString data = c.data;
        ASSERT_TRUE(Pack_Fields(data, c.fields));
        ASSERT_EQ(data.size(), 255);
        EXPECT_EQ(data.left(253), c.expected);
        EXPECT_EQ(data.right(2), "**");
    }
}

// Values packed by the codec read back through the system-parameter readers, in any locale.
class PackedThroughReaders : public TIn_C_Locale {
protected:
    void SetUp() override
    {
        TIn_C_Locale::SetUp();
        // A skip in the base class returns from its own SetUp alone, so without this check the
        // rest would still run here.
        if (IsSkipped()) return;
        Value_Err_Msg_Mode = 0;
        // The caches outlive a test, so they are emptied before the new database is set up and
        // again in TearDown; definitions of one database must not answer for another.
        Reset_Code_Table_Caches();
        env = std::make_unique<TDb_Env>();
        // Table 500 takes its fields from kind 50. Types, positions and sizes here must agree with
        // the list packed in the test: NUM 1 to 6, TXT 7 to 14, RATE 15 to 22, DAY 23 to 30, HOUR
        // 31 to 38 and FLAG 39. A change on one side needs the same change on the other.
        env->Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (500, 'TRAN TABLE', 50);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (50, 1, 'NUM', 1, 1, 6), (50, 2, 'TXT', 4, 7, 8), (50, 3, 'RATE', 2, 15, 8), (50, 4, 'DAY', 3, 23, 8),
  (50, 5, 'HOUR', 11, 31, 8), (50, 6, 'FLAG', 9, 39, 1);
)");
    }
    void TearDown() override
    {
        Reset_Code_Table_Caches();
        // TearDown runs after a skipped SetUp as well; env is then empty and reset does nothing.
        env.reset();
        TIn_C_Locale::TearDown();
    }

    std::unique_ptr<TDb_Env> env;
};

TEST_P(PackedThroughReaders, ReadBackWithTheirTrimming)
{
    QString data;
    // DAY is given with a time of 0.9 and HOUR with a date in front, so that both have a part
    // which packing has to drop.
    ASSERT_TRUE(Pack_Fields(data, {{.Field_Type = 1, .From = 1, .Size = 6, .Value = QString(" 42")},
                                   {.Field_Type = 4, .From = 7, .Size = 8, .Value = QString(" ab c ")},
                                   {.Field_Type = 2, .From = 15, .Size = 8, .Value = -2.25},
                                   {.Field_Type = 3, .From = 23, .Size = 8, .Value = 45721.9},
                                   {.Field_Type = 11, .From = 31, .Size = 8, .Value = 45721.375},
                                   {.Field_Type = 9, .From = 39, .Size = 1, .Value = true}}));
    Insert_Code_Line(500, 1, "Line", data);

    int num = 0;
    QString txt;
    double rate = 0;
    TDateTime day = 0, hour = 0;
    bool flag = false;
    EXPECT_TRUE(Get_Int_Fld(500, 1, "NUM", num));
    EXPECT_TRUE(Get_Str_Fld(500, 1, "TXT", txt));
    EXPECT_TRUE(Get_Float_Fld(500, 1, "RATE", rate));
    EXPECT_TRUE(Get_DateTime_Fld(500, 1, "DAY", day));
    EXPECT_TRUE(Get_Date_Fld(500, 1, "HOUR", hour));
    EXPECT_TRUE(Get_Bool_Fld(500, 1, "FLAG", flag));
    EXPECT_EQ(num, 42);
    // The number lost its leading blank, but the text keeps its own blanks and the padding: " ab c
    // " is 6 characters and comes back with two more, the full 8 of its field.
    EXPECT_EQ(txt, " ab c   ");
    // Plain equality holds because -2.25 is exact in binary. Where the locale has a decimal comma,
    // a conversion that follows it would stop at the point and give -2.
    EXPECT_EQ(rate, -2.25);
    EXPECT_EQ(day, 45721);
    EXPECT_EQ(hour, 0.375);
    EXPECT_TRUE(flag);
}

// The same test runs under "C" and under Comma_Locale, so neither packing nor reading may depend
// on the decimal sign in force.
INSTANTIATE_TEST_SUITE_P(Locale, PackedThroughReaders, ::testing::Values("C", Comma_Locale), C_Locale_Name);

}  // namespace
