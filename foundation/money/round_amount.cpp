#include "round_amount.h"

#include "foundation/util/conversions.h"

#include <cmath>

double Round_Amount(const QString& kind, double value, double step)
{
    if (step == 0) step = 0.01;
    // The magnitude is rounded; the sign is put back at the end.
    const double q = std::fabs(value / step);
    // The quotient is read as the decimal it stands for (1998.9999999999998 is 1999), so a value
    // that lies on a multiple or a half step in decimal is rounded as such.
    double whole = q;
    bool half_or_more = false;
    if (std::isfinite(q)) {
        const TDecimal_Digits d = Decimal_Digits(q);
        whole = std::trunc(Decimal_Value(q));
        if (d.Exponent >= 0 && d.Exponent < d.Digits.size()) half_or_more = d.Digits[d.Exponent] >= '5';
    }
    double r = whole;
    if (kind == QLatin1String("U"))
        r = whole + 1;  // also for an exact multiple: not the ceiling
    else if (kind != QLatin1String("D") && half_or_more)
        r = whole + 1;
    const double result = Decimal_Value(r * step);
    return value < 0 ? -result : result;
}
