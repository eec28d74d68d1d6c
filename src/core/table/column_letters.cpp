/*
 * Builds a column's letters from last to first; real-number indexes are checked, then take the
 * integer path.
 */
#include "column_letters.h"

#include <cmath>

QString index_to_column_letters(long long index)
{
    if (index < 0)
        throw std::invalid_argument("index must be non-negative");
    QString letters;
    for (;;) {
        letters.prepend(QChar(u'A' + static_cast<char16_t>(index % 26)));
        index /= 26;
        if (index == 0)
            break;
        // No letter is a zero digit: 26 gives A, then 1 steps down to 0, giving AA.
        index -= 1;
    }
    return letters;
}

QString index_to_column_letters(double index)
{
    // The magnitude bound keeps the cast below within long long.
    if (!std::isfinite(index) || std::trunc(index) != index || std::fabs(index) > 9.0e15)
        throw std::invalid_argument("index must be an int");
    return index_to_column_letters(static_cast<long long>(index));
}
