#include "foundation/db/query.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QChar No_Break_Space(0x00A0);

}  // namespace

// The stored text loses its trailing blanks and control characters only: leading blanks and
// no-break spaces are part of the value (QString::trimmed() would take those too).
TEST(StoredFieldText, TrailingBlanksOnly)
{
    struct {
        const char* name;
        QString stored;  // as an SQL literal, or NULL
        QString read;
    } cases[] = {
        {.name = "padded", .stored = u"'Head   '"_s, .read = u"Head"_s},
        {.name = "leading blanks kept", .stored = u"'  Head'"_s, .read = u"  Head"_s},
        {.name = "no-break spaces kept", .stored = u"'"_s + No_Break_Space + u"Head"_s + No_Break_Space + u" '"_s,
         .read = No_Break_Space + u"Head"_s + No_Break_Space},
        {.name = "tab and line ends", .stored = u"'Head\t\r\n'"_s, .read = u"Head"_s},
        {.name = "blanks only", .stored = u"'   '"_s, .read = QString()},
        {.name = "null", .stored = u"NULL"_s, .read = QString()},
    };
    TDb_Env env;
    int num = 0;
    for (const auto& c : cases)
        env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (%1, %2)"_s.arg(++num).arg(c.stored));
    TDRXQVQuery q;
    q.SQL.SetText(u"select B_P_NUM, B_P_NAME from ZU_BR_PL order by B_P_NUM"_s);
    q.Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(q.Eof()) << c.name;
        EXPECT_EQ(Field_Text(q, u"B_P_NAME"_s), c.read) << c.name;
        EXPECT_EQ(Field_Text(q, u"B_P_NAME"_s), q.FieldSTRByName(u"B_P_NAME"_s).GetAsString()) << c.name;
        q.Next();
    }
    EXPECT_THROW(Field_Text(q, u"B_P_NOT_THERE"_s), EDrxError);
}

// Each value is bound by its own type: a floating value keeps its fraction, a large integer
// its high bits, a date-time its time of day, a null stays null; texts lose trailing blanks.
TEST(SqlStatement, BindsEachValueByItsType)
{
    TDb_Env env;
    const qint64 large = 5'000'000'000LL;
    EXPECT_EQ(TSql_Statement(u"insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_COMPANY_CODE, B_P_ZONE, "
                             "B_P_ALARM_USAGE_TO_TIME) values (:NUM, :NAME, :CODE, :ZONE, :TO_TIME)"_s,
                             u"VornDb"_s)
                  .Int(u"NUM"_s, 7)
                  .Str(u"NAME"_s, u"  North "_s + No_Break_Space + u"  "_s)
                  .Large_Int(u"CODE"_s, large)
                  .Null(u"ZONE"_s)
                  .Float(u"TO_TIME"_s, 17.75)
                  .Exec(),
              1);
    const TDateTime created = Encode_Date_Time(2026, 3, 14, 15, 9, 26, 0);
    TSql_Statement(u"insert into ZU_SHD_PRINT_PENDING (SPP_PLANT, SPP_NUMBER, SPP_CREATED) values (1, 2, :AT)"_s)
        .Date_Time(u"AT"_s, created)
        .Exec();

    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_BR_PL"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(Field_Int(q, u"B_P_NUM"_s), 7);
    EXPECT_EQ(Field_Text(q, u"B_P_NAME"_s), u"  North "_s + No_Break_Space);
    EXPECT_EQ(q.FieldByName(u"B_P_COMPANY_CODE"_s).AsLargeInt(), large);
    EXPECT_TRUE(q.FieldByName(u"B_P_ZONE"_s).IsNull());
    EXPECT_DOUBLE_EQ(Field_Float(q, u"B_P_ALARM_USAGE_TO_TIME"_s), 17.75);

    q.SQL.SetText(u"select SPP_CREATED from ZU_SHD_PRINT_PENDING"_s);
    q.Open();
    EXPECT_NEAR(Field_Date(q, u"SPP_CREATED"_s), created, 1.0 / 86'400'000);
}

// The count of rows a statement touched; a name the statement lacks raises before anything runs.
TEST(SqlStatement, RowsAffectedAndUnknownParameter)
{
    TDb_Env env;
    env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (1, 0);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (2, 0);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (3, 1);"_s);
    EXPECT_EQ(TSql_Statement(u"update ZU_BR_PL set B_P_NAME = 'x' where B_P_ZONE = :Z"_s).Int(u"Z"_s, 0).Exec(), 2);
    EXPECT_EQ(TSql_Statement(u"delete from ZU_BR_PL where B_P_ZONE = :Z"_s).Int(u"Z"_s, 5).Exec(), 0);
    EXPECT_THROW(TSql_Statement(u"delete from ZU_BR_PL where B_P_ZONE = :Z"_s).Int(u"ZONE"_s, 1).Exec(), EDrxError);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_BR_PL"_s).toInt(), 3);
}
