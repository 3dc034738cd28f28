#include "round_amount.h"

#include <cmath>

double Round_Amount(const QString& kind, double value, double step)
{
    if (step == 0) step = 0.01;
    // The magnitude is rounded; the sign is put back at the end.
    const double q = std::fabs(value / step);
    const double whole = std::trunc(q);
    double r = whole;
    if (kind == QLatin1String("U"))
        r = whole + 1;  // also for an exact multiple: not the ceiling
    else if (kind != QLatin1String("D") && q - whole >= 0.5)
        r = whole + 1;
    const double result = r * step;
    return value < 0 ? -result : result;
}
