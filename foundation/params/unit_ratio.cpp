/*
 * Derives a unit conversion factor from the multiplier and divisor of both units.
 */
#include "unit_ratio.h"

#include "foundation/params/code_tables.h"

#include <QString>

double Calc_Unit_Ratio(int from_unit, int to_unit, int64_t& numerator, int64_t& denominator)
{
    numerator = 1;
    denominator = 1;
    if (from_unit == to_unit) return 1.0;
    constexpr int Units_Table = 301;
    int m1 = 0, d1 = 0, m2 = 0, d2 = 0;
    if (!Get_Int_Fld(Units_Table, from_unit, QStringLiteral("RATIO_MUL"), m1)
        || !Get_Int_Fld(Units_Table, from_unit, QStringLiteral("RATIO_DIV"), d1)
        || !Get_Int_Fld(Units_Table, to_unit, QStringLiteral("RATIO_MUL"), m2)
        || !Get_Int_Fld(Units_Table, to_unit, QStringLiteral("RATIO_DIV"), d2))
        return 1.0;
    // Widened before multiplying, so two large int values cannot overflow.
    numerator = int64_t(m1) * d2;
    denominator = int64_t(d1) * m2;
    // Also keeps zero divisors away from the division below.
    if (numerator == 0 || denominator == 0) return 1.0;
    // With 3/2 and 5/4: 3 / 2 / 5 * 4 = 1.2, the same as 12/10.
    return double(m1) / d1 / m2 * d2;
}
