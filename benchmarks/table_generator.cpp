/*
 * Builds a tab-separated table in memory. A header of col0, col1 and so on comes first, then the
 * rows, where the column number modulo five picks each field's kind. All values come from one
 * generator with a fixed seed, drawn row by row, so adding, removing or reordering a draw shifts
 * the values after it.
 */
#include "table_generator.h"

#include <QRandomGenerator>

QByteArray generate_table_bytes(int rows, int columns)
{
    QRandomGenerator random(20261215);
    QByteArray out;
    out.reserve(qsizetype(rows + 1) * columns * 6);
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out.append('\t');
        out.append("col").append(QByteArray::number(c));
    }
    out.append("\r\n");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out.append('\t');
            switch (c % 5) {
            case 0: // whole numbers: levels, costs, ids
                out.append(QByteArray::number(random.bounded(100000)));
                break;
            case 1: // reals
                // Dividing by 8 gives fractions in eighths: a draw of 12 is written as 1.5.
                out.append(QByteArray::number(random.bounded(10000) / 8.0));
                break;
            case 2: // short identifiers
                out.append("itm").append(QByteArray::number(random.bounded(500)));
                break;
            case 3: // mostly empty flags
                if (random.bounded(4) == 0)
                    out.append('1');
                break;
            default: // small numbers with an occasional blank
                if (random.bounded(10) != 0)
                    out.append(QByteArray::number(random.bounded(100)));
                break;
            }
        }
        out.append("\r\n");
    }
    return out;
}
