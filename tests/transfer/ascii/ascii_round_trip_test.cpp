#include "transfer/ascii/ascii_export.h"
#include "transfer/ascii/ascii_import.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Rows of a table as one text, in key order.
QString Rows(const QString& table)
{
    return Sql_Value(u"select group_concat(N || '|' || NAME || '|' || QTY || '|' || DAY, ' / ') from (select * from "_s +
                     table + u" order by N)"_s)
        .toString();
}

}  // namespace

// A fixed-width file written by a definition reads back by the same definition into the same
// rows: numbers, a Hebrew name in the code page, a real and a date, and a last field of blanks.
TEST(AsciiRoundTrip, FixedWidthExportImportsBackIntoTheSameRows)
{
    TDb_Env env;
    env.Exec_Raw(uR"(
create table SRC (N INTEGER PRIMARY KEY, NAME CHAR(20), QTY REAL, DAY REAL, NOTE CHAR(10));
create table DST (N INTEGER PRIMARY KEY, NAME CHAR(20), QTY REAL, DAY REAL, NOTE CHAR(10));
insert into SRC values (1, 'Demo Builders', 12.5, 45721, 'kept'), (2, 'בטון הצפון', 0.25, 45292, ''),
  (3, 'x', 300, 36356, 'a');
insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, END_OF_LINE,
  DELETE_FILE_AFTER_INPUT) values (7, 'SRC', '', 'F', '', 0, 'T');
insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, LOCATION, LEN, SERIAL_ASCII, AFD_TYPE, AFD_INDEX,
  SELECT_TYPE, PICTURE, YEAR_FROM, YEAR_LEN, MONTH_FROM, MONTH_LEN, DAY_FROM, DAY_LEN) values
  (7, 1, 'N', 1, 4, 0, 1, 'T', 0, '', 0, 0, 0, 0, 0, 0),
  (7, 2, 'NAME', 5, 20, 0, 4, 'F', 0, 'TRIM', 0, 0, 0, 0, 0, 0),
  (7, 3, 'QTY', 25, 10, 0, 2, 'F', 0, '', 0, 0, 0, 0, 0, 0),
  (7, 4, 'DAY', 35, 8, 0, 3, 'F', 0, 'yyyymmdd', 1, 4, 5, 2, 7, 2),
  (7, 5, 'NOTE', 43, 10, 0, 4, 'F', 0, 'TRIM', 0, 0, 0, 0, 0, 0);
)"_s);
    const QString file = env.Path(u"out.txt"_s);
    Export_Ascii_By_Def(QString(), file, 7, {}, QString());

    EXPECT_TRUE(Import_Ascii_By_Def(u"DST"_s, file, 0, 7, QString()));
    EXPECT_EQ(Rows(u"DST"_s), Rows(u"SRC"_s));
    EXPECT_EQ(Sql_Value(u"select count(*) from DST"_s).toInt(), 3);
}
