/*
 * Loads the lines of one code table into a string list in code order, replacing what it held. Each
 * line loses its trailing blanks and gets a single one back; table 0 gives an empty list.
 */
#include "foundation/params/values_lines.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(GeneralRoutines, LoadValuesLines)
{
    TDb_Env env;
    const QString long_data = QString(250, 'a') + "   " + "tail";
    Insert_Code_Line(700, 2, "x", "where X = 1   ");
    Insert_Code_Line(700, 1, "x", "select *");
    Insert_Code_Line(700, 3, "x", long_data);
    Insert_Code_Line(701, 1, "x", "other table");

    QStringList memo{"old line"};
    Load_Values_Lines(memo, 700);
    EXPECT_EQ(memo, (QStringList{"select * ", "where X = 1 ", QString(250, 'a') + " "}));

    Load_Values_Lines(memo, 0);
    EXPECT_TRUE(memo.isEmpty());
}
