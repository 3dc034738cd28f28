/*
 * Checks the filter language in two stages: Parse turns a text into an expression, and the
 * expression is then matched against a row. TTest_Row is a fixed row in memory, so no database is
 * needed, and Matches joins the two stages for the tables of filters and expected answers. Syntax
 * errors must raise while parsing, but an unknown field only when a row is matched, since the
 * parser is given no list of fields.
 */
#include "foundation/db/filter_expression.h"
#include "foundation/util/drx_error.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// A row with one field for each kind of value the filters meet, including padded text, digits held
// as text, a null and a name with a blank in it. Names are put in lower case both when stored and
// when looked up, which is why [unit price] finds Unit Price.
class TTest_Row : public TFilter_Row {
public:
    TTest_Row()
    {
        Set("Name", QStringLiteral("Smith  "));
        Set("Title", QStringLiteral("O'Brien"));
        Set("City", QString::fromUtf8("תל אביב"));
        Set("Qty", qlonglong(12));
        Set("Price", 2.5);
        Set("Code", QStringLiteral("0042"));
        Set("Active", true);
        Set("Note", QVariant());
        Set("Date", 45721.5);  // 2025-03-05 12:00
        Set("Unit Price", 3.0);
    }
    // An unknown name returns false and leaves value untouched. A known field that is null returns
    // true with a null QVariant, so Note and a missing field stay distinct.
    bool Field(const QString& name, QVariant& value) const override
    {
        const auto it = values_.find(name.toLower());
        if (it == values_.end()) return false;
        value = *it;
        return true;
    }
    // Date is stored as a plain double, so this answer is the row's only sign that a text compared
    // with it should be read as a date.
    bool Is_Date_Time(const QString& name) const override { return name.compare("Date", Qt::CaseInsensitive) == 0; }

private:
    void Set(const char* name, const QVariant& v) { values_.insert(QString::fromLatin1(name).toLower(), v); }
    QHash<QString, QVariant> values_;
};

bool Matches(const char* filter)
{
    return TFilter_Expression::Parse(QString::fromUtf8(filter))->Matches(TTest_Row());
}

TEST(FilterExpression, MatchesTheRow)
{
    // The literal decides how Code, which holds 0042, is compared: '42' compares as text and
    // fails, 42 compares as a number and matches. A null field fails both = and <> against a text,
    // yet not (Note = 'x') is true, so the logic has two values and no unknown. In "Qty = 12 or
    // Qty = 1 and Name = 'x'" the and is taken first, giving true or false, hence true; with the
    // or in parentheses it is true and false, hence false.
    const struct {
        const char* Filter;
        bool Match;
    } cases[] = {
        {"", true},
        {"   ", true},
        // Texts: case and trailing blanks do not count; '' is a quote.
        {"Name = 'smith'", true},
        {"Name = 'SMITH   '", true},
        {"Name <> 'smith'", false},
        {"name != 'Jones'", true},
        {"Name > 'sm'", true},
        {"Name < 'sm'", false},
        {"Name >= 'SMITH'", true},
        {"Name <= 'smitha'", true},
        {"Title = 'o''brien'", true},
        {"City = 'תל אביב'", true},
        {"Code = '42'", false},
        // Numbers, and texts taken as numbers against them.
        {"Qty = 12", true},
        {"Qty > 12", false},
        {"Qty >= 12", true},
        {"Qty < 12.5", true},
        {"Qty = ' 12 '", true},
        {"Qty = 'twelve'", false},
        {"Qty <> 'twelve'", false},
        {"Price = 2.5", true},
        {"Price = 25e-1", true},
        {"Price > -3", true},
        {"Price < .5", false},
        {"Price = '2.5'", true},
        {"Code = 42", true},
        {"Date >= 45721 and Date < 45722", true},
        // Booleans.
        {"Active = TRUE", true},
        {"Active = false", false},
        {"Active = 1", true},
        {"Active = -1", true},
        {"Active = 'True'", true},
        // NULL.
        {"Note IS NULL", true},
        {"Note is not null", false},
        {"Qty IS NOT NULL", true},
        {"Note = NULL", true},
        {"Note <> NULL", false},
        {"Note = 'x'", false},
        {"Note <> 'x'", false},
        {"not (Note = 'x')", true},
        {"Note LIKE '*'", false},
        // LIKE.
        {"Name LIKE 'sm*'", true},
        {"Name like '%ITH'", true},
        {"Name LIKE 'smith'", true},
        {"Name LIKE 'S_i?h'", true},
        {"Name LIKE '*m*t*'", true},
        {"Name LIKE 'Sm'", false},
        {"Name LIKE '*x*'", false},
        {"Name NOT LIKE 'J*'", true},
        {"Name not like 's%'", false},
        {"City LIKE 'תל*'", true},
        {"Qty LIKE '1_'", true},
        // Names in brackets; not binds tighter than and, and tighter than or.
        {"[Unit Price] = 3", true},
        {"[unit price] > 2 AND Qty = 12", true},
        {"Qty = 12 or Qty = 1 and Name = 'x'", true},
        {"(Qty = 12 or Qty = 1) and Name = 'x'", false},
        {"NOT Qty = 12 OR Name = 'smith'", true},
        {"not (Qty = 12 or Name = 'smith')", false},
        {"not not Qty = 12", true},
        {"((Qty=12))and(Name='smith')", true},
    };
    // The cases have no names, so the filter itself is printed on a failure.
    for (const auto& c : cases) EXPECT_EQ(Matches(c.Filter), c.Match) << c.Filter;
}

// The defaults of the process's formats: dd/mm/yyyy and hh:nn:ss.
TEST(FilterExpression, ADateFieldComparesWithATextInTheProcesssDateFormat)
{
    // The row's 45721.5 is noon on 05/03/2025, and a date text without a time reads as 45721. An
    // upper bound therefore needs its time, as in 31/03/2025 23:59:59, to take in the whole last
    // day. A text that is no date fails both = and <>.
    const struct {
        const char* Filter;
        bool Match;
    } cases[] = {
        {"Date >= '05/03/2025'", true},
        {"Date <= '05/03/2025'", false},  // noon is after the day's start
        {"Date <= '05/03/2025 12:00:00'", true},
        {"(Date >= '01/03/2025') and (Date <= '31/03/2025 23:59:59')", true},
        {"Date > '06/03/2025'", false},
        {"Date = 'not a date'", false},
        {"Date <> 'not a date'", false},
        {"Date > 45000", true},  // a number still compares as the day number
    };
    for (const auto& c : cases) EXPECT_EQ(Matches(c.Filter), c.Match) << c.Filter;
}

TEST(FilterExpression, ABracketedCharacterInALikePatternIsThatCharacter)
{
    // Code holds 0042, so '0[_]42' fails for want of a real underscore, while the bare underscore
    // in '0_42' takes any one character and matches the second 0.
    const struct {
        const char* Filter;
        bool Match;
    } cases[] = {
        {"Code LIKE '00[4]2'", true},
        {"Code LIKE '0[_]42'", false},  // an underscore only in brackets
        {"Code LIKE '0_42'", true},
        {"Name LIKE '[s]mi*'", true},
        {"Name LIKE '[*]'", false},
        {"Code LIKE '[0]*'", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Matches(c.Filter), c.Match) << c.Filter;
}

TEST(FilterExpression, SyntaxErrorsRaise)
{
    // No row is involved here: each of these must already fail in Parse.
    for (const char* filter : {"Name =", "Name 'x'", "= 'x'", "Name = 'x", "(Qty = 12", "Qty = 12)",
                               "Qty = 12 Name = 'x'", "[Unit Price = 3", "Qty = 12abc",
                               "Name LIKE x", "Note IS NOT", "Date = #2025-03-05#", "Qty = 12 and",
                               "Name NOT 'x'", "Qty = -"})
        EXPECT_THROW(TFilter_Expression::Parse(QString::fromLatin1(filter)), EDrxError) << filter;
    try {
        TFilter_Expression::Parse(QStringLiteral("Name = 'x"));
        FAIL();
    } catch (const EDrxError& e) {
        // Positions count from one. The filter has nine characters, so 10 is the place just past
        // its end, where the closing quote was still awaited.
        EXPECT_EQ(e.Message(), "Invalid filter \"Name = 'x\": unterminated text at position 10");
    }
}

TEST(FilterExpression, UnknownFieldRaisesOnEveryRow)
{
    // Raised even where the other side of "or" already decides.
    const auto filter = TFilter_Expression::Parse(QStringLiteral("Qty = 12 or Missing = 2"));
    // Parsing has succeeded by now; the error must come from Matches. FAIL catches the case where
    // nothing is raised, which would otherwise pass unnoticed.
    try {
        filter->Matches(TTest_Row());
        FAIL();
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), "Field 'Missing' not found");
    }
}

TEST(FilterExpression, FieldNamesOnceInTextOrder)
{
    // Three uses give two names: qty is the same field as Qty and the first spelling stays, and
    // the brackets are not part of the name.
    const auto filter = TFilter_Expression::Parse(QStringLiteral("Qty = 1 or [Unit Price] > 2 and qty < 5"));
    EXPECT_EQ(filter->Field_Names(), (QStringList{"Qty", "Unit Price"}));
}

}  // namespace
