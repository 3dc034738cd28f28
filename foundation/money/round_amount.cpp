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
    // Below 1e12 the 15-digit decimal of q lies within 5e-15 q of it, and a whole or a half
    // closer to q than 4.9e-16 of itself is that decimal. Elsewhere the digits decide.
    const double below = std::floor(q);
    const double fraction = q - below;
    const double nearest = fraction < 0.5 ? below : below + 1;
    const double margin = 1e-14 * q;
    if (q < 1e12 && std::fabs(q - nearest) <= 4.9e-16 * nearest) {
        whole = nearest;
    } else if (q < 1e12 && std::fabs(fraction - 0.5) <= 4.9e-16 * (below + 0.5)) {
        whole = below;
        half_or_more = true;
    } else if (q < 1e12 && fraction > margin && fraction < 1 - margin && std::fabs(fraction - 0.5) > margin) {
        whole = below;
        half_or_more = fraction > 0.5;
    } else if (std::isfinite(q)) {
        const TDecimal_Digits d = Decimal_Digits(q);
        whole = std::trunc(Decimal_Value(q));
        if (d.Exponent >= 0 && d.Exponent < d.Digits.size()) half_or_more = d.Digits[d.Exponent] >= '5';
    }
    double r = whole;
    if (kind == QLatin1String("U"))
        r = whole + 1;  // also for an exact multiple: not the ceiling
    else if (kind != QLatin1String("D") && half_or_more)
        r = whole + 1;
    // A whole number of hundredths below 1e13 has at most 15 digits: the double nearest to it
    // is the quotient by 100.
    const double result = step == 0.01 && r < 1e13 ? r / 100 : Decimal_Value(r * step);
    return value < 0 ? -result : result;
}

double Round_By_Magnitude(double value)
{
    double step = 0.0001;
    if (value > 10000)
        step = 1;
    else if (value > 1000)
        step = 0.1;
    else if (value > 100)
        step = 0.01;
    else if (value > 10)
        step = 0.001;
    return Round_Amount(QStringLiteral("R"), value, step);
}
