#pragma once

// The orders in which conditions compare values and sorted views list them: texts by Unicode code
// point, and whole numbers against reals by their exact values.

#include <QStringView>

#include <algorithm>
#include <compare>

/** A whole number wide enough to hold every 64-bit cell, signed or unsigned, exactly. */
__extension__ typedef __int128 WideWhole;

/**
 * A UTF-16 unit's place in code point order. UTF-16 order would put the characters beyond U+FFFF, which
 * are stored as surrogate pairs, before U+E000 to U+FFFF; surrogates are shifted to sort after them.
 */
constexpr char16_t code_point_order_key(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

/** Orders two texts by Unicode code point. */
inline std::strong_ordering compare_code_points(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    const auto [at_a, at_b] = std::mismatch(x, x + common, y);
    if (at_a == x + common)
        return a.size() <=> b.size();
    return code_point_order_key(*at_a) <=> code_point_order_key(*at_b);
}

/**
 * Orders a whole number of magnitude below 2^126 against a real by exact value: the whole number is
 * never rounded to a double. Unordered when the real is not a number.
 */
std::partial_ordering compare_whole_real(WideWhole whole, double real);
