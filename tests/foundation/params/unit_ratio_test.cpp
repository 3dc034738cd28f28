/*
 * Checks the ratio between two units together with the numerator and denominator it is built from.
 * The units are lines of code table 301, whose packed data holds a multiplier and a divisor.
 */
#include "foundation/params/unit_ratio.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>
#include <cstdint>

TEST(GeneralRoutines, CalcUnitRatio)
{
    TDb_Env env;
    TMessage_Capture messages;
    Value_Err_Msg_Mode = 0;
    // The code tables are cached for the whole process, so they are reset before this database is
    // read and again at the end, to keep these units out of later tests.
    Reset_Code_Table_Caches();
    // RATIO_MUL takes characters 1 to 6 and RATIO_DIV 7 to 12; the positions given to Pack below
    // must agree with this.
    env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (301, 'TRAN TABLE', 31);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (31, 1, 'RATIO_MUL', 1, 1, 6), (31, 2, 'RATIO_DIV', 1, 7, 6);
)");
    const struct {
        int unit, mul, div;
    } units[] = {{10, 1000, 1}, {11, 1, 1}, {12, 1, 0}, {13, 0, 1}, {14, 3, 7}};
    for (const auto& u : units)
        Insert_Code_Line(301, u.unit, "x", Pack({{1, QString::number(u.mul)}, {7, QString::number(u.div)}}));

    // Unit 14 to 11 gives 3*1 over 7*1. A zero field turns the ratio into 1 but stays visible in
    // the numerator or denominator, so a caller cannot simply divide the two.
    struct {
        int from, to;
        double ratio;
        int64_t numerator, denominator;
    } cases[] = {
        {10, 11, 1000, 1000, 1},
        {11, 10, 0.001, 1, 1000},
        {14, 11, 3.0 / 7, 3, 7},
        {10, 10, 1, 1, 1},
        {12, 11, 1, 1, 0},   // RATIO_DIV 0
        {13, 11, 1, 0, 1},   // RATIO_MUL 0
        {10, 99, 1, 1, 1},   // a unit without a line
        {0, 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        int64_t numerator = -5, denominator = -5;
        EXPECT_DOUBLE_EQ(Calc_Unit_Ratio(c.from, c.to, numerator, denominator), c.ratio) << c.from << "->" << c.to;
        EXPECT_EQ(numerator, c.numerator) << c.from << "->" << c.to;
        EXPECT_EQ(denominator, c.denominator) << c.from << "->" << c.to;
    }
    Reset_Code_Table_Caches();
}
