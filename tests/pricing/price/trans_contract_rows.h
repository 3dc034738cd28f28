#pragma once

// Transport contract 7 (limits 10, 20, 30) and its lines, as the transport price tests write them.

#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <QString>

namespace trans_rows {

using namespace Qt::StringLiterals;

inline const TDateTime Line_Date = Encode_Date(2024, 1, 1);
inline const TDateTime Value_Date = Encode_Date(2024, 3, 1);

struct TContract {
    int mode = 0;
    int account_no = 0;
    int index_type = 0;
    int index_percent = 0;
};

// One line of contract 7 (group 3, every plant and truck type unless given).
struct TLine {
    int plant = 0, group = 3, truck = 0;
    int min_qnt = 0;
    double partial_cost = -1;
    double d[4] = {};  // base, RNG1..3
    double u[4] = {};
    double f[4] = {};
    int wait_base = 0, wait_unit = 0;
    double wait_cost = 0;
};

// The rates of the worked example: BASE_D 5, RNG1_D 2, RNG2_D 1, RNG3_D 3, every U 0.5, every F 1.
inline const TLine Example{.d = {5, 2, 1, 3}, .u = {0.5, 0.5, 0.5, 0.5}, .f = {1, 1, 1, 1}};
// Rates that tell every band apart.
inline const TLine Distinct{.d = {1, 2, 3, 4}, .u = {0.1, 0.2, 0.3, 0.4}, .f = {1, 2, 3, 4}};

inline void Add_Contract(const TDb_Env& env, const TContract& c)
{
    env.Exec_Raw(u"insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, "
                 "TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (7, %1, %2, %3, 10, 20, 30, %4)"_s
                     .arg(c.mode).arg(c.index_type).arg(c.index_percent).arg(c.account_no));
}

inline void Add_Line(const TDb_Env& env, const TLine& l)
{
    QString rates;
    for (int i = 0; i < 4; ++i) rates += u", %1, %2, %3"_s.arg(l.d[i]).arg(l.u[i]).arg(l.f[i]);
    env.Exec_Raw(u"insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                 "TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, "
                 "TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, "
                 "TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, "
                 "TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values (7, 1, %1, %2, %3, %4, %5, %6%7, %8, %9, "
                 "%10)"_s.arg(Line_Date).arg(l.plant).arg(l.group).arg(l.truck).arg(l.min_qnt).arg(l.partial_cost)
                     .arg(rates).arg(l.wait_base).arg(l.wait_unit).arg(l.wait_cost));
}

}  // namespace trans_rows
