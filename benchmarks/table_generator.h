#pragma once

#include <QByteArray>

/**
 * The bytes of a table file shaped like the game's data: whole numbers, reals, short identifiers and
 * sparsely filled columns, one header line, CR LF line ends. Deterministic for given sizes.
 */
QByteArray generate_table_bytes(int rows, int columns);
