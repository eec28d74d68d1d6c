/*
 * Compares a whole number with a real by bringing the real's integral part into the whole number's
 * type, so that no digit of the whole number is lost to rounding.
 */
#include "value_order.h"

#include <cmath>

std::partial_ordering compare_whole_real(WideWhole whole, double real)
{
    if (std::isnan(real))
        return std::partial_ordering::unordered;
    // Beyond 2^126 the real's integral part no longer fits the whole number's type.
    static const double kTop = std::ldexp(1.0, 126);
    if (real >= kTop)
        return std::partial_ordering::less;
    if (real <= -kTop)
        return std::partial_ordering::greater;
    const double integral = std::trunc(real);
    const WideWhole truncated = WideWhole(integral);
    // Only a tie here leaves the decision to the fraction: 5 against 5.5 is less, while -5 against
    // -5.5 is greater, as trunc cuts towards zero.
    if (whole != truncated)
        return whole < truncated ? std::partial_ordering::less : std::partial_ordering::greater;
    if (real > integral)
        return std::partial_ordering::less;
    if (real < integral)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}
