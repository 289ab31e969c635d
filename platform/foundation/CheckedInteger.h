// checkedInteger converts a number from outside (a reply, a stored file) to an
// integer type only when it fits: a double out of range (or NaN, infinite) has
// no integer value, and casting it anyway is undefined. Callers treat an empty
// result as "not a number". Fractions are dropped toward zero.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace foundation {

template <std::integral T, std::integral From> std::optional<T> checkedInteger(From number)
{
    if (!std::in_range<T>(number))
        return std::nullopt;
    return static_cast<T>(number);
}

template <std::integral T> std::optional<T> checkedInteger(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    double whole = std::trunc(number);
    // Both bounds are powers of two, so exact as doubles: [min, max + 1).
    const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double lower = static_cast<double>(std::numeric_limits<T>::min());
    if (whole < lower || whole >= upper)
        return std::nullopt;
    return static_cast<T>(whole);
}

} // namespace foundation
