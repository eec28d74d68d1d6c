#pragma once

#include <QString>

#include <stdexcept>

/**
 * Spreadsheet letters of a zero-based column index: 0 is "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA".
 * Throws std::invalid_argument("index must be non-negative") for a negative index.
 */
QString index_to_column_letters(long long index);

inline QString index_to_column_letters(int index)
{
    return index_to_column_letters(static_cast<long long>(index));
}

/**
 * The same for an index given as a real number, as a settings file or a script may hold it.
 * Throws std::invalid_argument("index must be an int") when it has a fractional part or is not finite.
 */
QString index_to_column_letters(double index);
