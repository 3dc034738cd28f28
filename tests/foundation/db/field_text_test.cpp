/*
 * Checks how text becomes a field's value and how a stored number is read as an integer. The first
 * tests send tables of cases through Expect_Cases, which calls Field_Text_Value directly; the
 * later ones work on the fields of an open query over a small table. Text that does not fit the
 * field's class gives no value there and raises EDrxError here. The locale and the format settings
 * are shared by the whole process, so the test that changes them restores both at its end.
 */
#include "foundation/db/field_text.h"

#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace Qt::StringLiterals;

namespace {

// An unreadable text gives no value; an empty one is null; the others their value.
struct TCase {
    TField_Class cls;
    QString text;
    bool reads;
    // Compared only when reads is true, so the refused cases leave it out.
    QVariant value = {};
};

void Expect_Cases(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        // Two kinds of nothing are told apart: an optional without a value means the text was
        // refused, an optional holding a null QVariant means it was accepted as null.
        const std::optional<QVariant> v = Field_Text_Value(c.cls, c.text);
        // An ASSERT, as it leaves the function on a mismatch and so keeps the dereference below
        // away from an optional without a value.
        ASSERT_EQ(v.has_value(), c.reads) << c.text.toStdString();
        if (c.reads) {
            EXPECT_EQ(*v, c.value) << c.text.toStdString();
        }
    }
}

}  // namespace

TEST(FieldText, ANumberReadsOnlyWhole)
{
    // The twenty digits of 99999999999999999999 exceed even 64 bits (about 9.2e18) and are
    // refused, not wrapped or clipped. 31/02/2024 has the right form but is no day of the
    // calendar.
    Expect_Cases({
        {.cls = TField_Class::Float, .text = u"12a5"_s, .reads = false},
        {.cls = TField_Class::Float, .text = u"1,5"_s, .reads = false},
        {.cls = TField_Class::Float, .text = u"1.5.5"_s, .reads = false},
        {.cls = TField_Class::Float, .text = u"-"_s, .reads = false},
        {.cls = TField_Class::Float, .text = u"1.5"_s, .reads = true, .value = 1.5},
        {.cls = TField_Class::Float, .text = u"-2500"_s, .reads = true, .value = -2500.0},
        {.cls = TField_Class::Float, .text = u""_s, .reads = true, .value = QVariant()},
        {.cls = TField_Class::Integer, .text = u"1 or 1=1"_s, .reads = false},
        {.cls = TField_Class::Integer, .text = u"1.5"_s, .reads = false},
        {.cls = TField_Class::Integer, .text = u"7 "_s, .reads = false},
        {.cls = TField_Class::Integer, .text = u"99999999999999999999"_s, .reads = false},
        {.cls = TField_Class::Integer, .text = u"42"_s, .reads = true, .value = 42LL},
        {.cls = TField_Class::Integer, .text = u""_s, .reads = true, .value = QVariant()},
        {.cls = TField_Class::DateTime, .text = u"31/02/2024"_s, .reads = false},
        {.cls = TField_Class::DateTime, .text = u"15/03/2023"_s, .reads = true, .value = 45000.0},
        {.cls = TField_Class::DateTime, .text = u""_s, .reads = true, .value = QVariant()},
        {.cls = TField_Class::Boolean, .text = u""_s, .reads = false},
        {.cls = TField_Class::Boolean, .text = u"Yes"_s, .reads = true, .value = true},
        {.cls = TField_Class::Text, .text = u"1 or 1=1"_s, .reads = true, .value = u"1 or 1=1"_s},
    });
}

// The C library's locale writes "2,5" under de_DE; the fields read by the format settings only.
TEST(FieldText, NumbersFollowTheFormatSettingsNotTheLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Expect_Cases({
        {.cls = TField_Class::Float, .text = u"2,5"_s, .reads = false},
        {.cls = TField_Class::Float, .text = u"2.5"_s, .reads = true, .value = 2.5},
    });
    // The two answers now swap while the C locale stays as it was: 2,5 reads as 2.5 and the dot is
    // refused.
    Format_Settings().DecimalSeparator = u',';
    Expect_Cases({
        {.cls = TField_Class::Float, .text = u"2,5"_s, .reads = true, .value = 2.5},
        {.cls = TField_Class::Float, .text = u"2.5"_s, .reads = false},
    });
    Reset_Format_Settings();
    std::setlocale(LC_ALL, before.c_str());
}

TEST(FieldText, TheFieldRefusesWhatDoesNotReadAndTheMessageNamesItAndTheText)
{
    TDb_Env env;
    env.Exec_Raw("create table T_CREDIT (K INTEGER, CREDIT REAL); insert into T_CREDIT values (1, 500);");
    TDRXQVQuery q;
    q.RequestLive = true;
    q.SQL.SetText("select K, CREDIT from T_CREDIT");
    q.Open();
    q.Edit();
    TField& credit = q.FieldByName("CREDIT");
    EXPECT_THROW(credit.SetAsString(u"12a5"_s), EDrxError);
    // A refused text leaves the field's old value in place.
    EXPECT_EQ(credit.AsFloat(), 500);
    EXPECT_EQ(Field_Text_Error(credit, u"12a5"_s), u"'12a5' is not a valid floating point value for field 'CREDIT'"_s);
    // Once a label is set the message names the field by it, so K appears as Code, while CREDIT
    // above appears under its own name.
    q.FieldByName("K").SetDisplayLabel(u"Code"_s);
    EXPECT_EQ(Field_Text_Error(q.FieldByName("K"), u"1 or 1=1"_s),
              u"'1 or 1=1' is not a valid integer value for field 'Code'"_s);
    credit.SetAsString(QString());
    EXPECT_TRUE(credit.IsNull());
}

// A stored value beyond 32 bits is refused by the integer read, not taken as another number.
TEST(FieldText, AnIntegerReadRefusesAValueBeyond32Bits)
{
    TDb_Env env;
    env.Exec_Raw("create table T_CODES (K INTEGER, V REAL); insert into T_CODES values (99999999999, 1); "
                 "insert into T_CODES values (-2147483649, 1); insert into T_CODES values (2147483647, 3e9);");
    TDRXQVQuery q;
    // The order matters for the steps below: -2147483649 comes first, then 2147483647, then
    // 99999999999.
    q.SQL.SetText("select K, V from T_CODES order by K");
    q.Open();
    try {
        (void)q.FieldByName("K").AsInteger();
        ADD_FAILURE() << "no error for -2147483649";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"'-2147483649' is beyond the integer range for field 'K'"_s);
    }
    // The same stored value is still available through the 64-bit read.
    EXPECT_EQ(q.FieldByName("K").AsLargeInt(), -2147483649LL);
    q.Next();
    // The largest 32-bit value still reads; the 3e9 in V of the same row does not, so the limit
    // holds for a REAL column too.
    EXPECT_EQ(q.FieldByName("K").AsInteger(), 2147483647);
    EXPECT_THROW((void)q.FieldByName("V").AsInteger(), EDrxError);
    q.Next();
    EXPECT_THROW((void)q.FieldByName("K").AsInteger(), EDrxError);
    EXPECT_EQ(q.FieldByName("V").AsInteger(), 1);
}
