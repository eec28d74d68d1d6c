#pragma once

#include "table_data.h"

/** One of the two tables the save loop alternates (`which` 0 or 1): several MB each, alike in size. */
inline TableData save_loop_table(int which)
{
    constexpr int kRows = 40000;
    constexpr int kColumns = 8;
    QStringList columns;
    for (int c = 0; c < kColumns; ++c)
        columns.append(QStringLiteral("column ") + QString::number(c));
    const QString prefix = which ? QStringLiteral("second-") : QStringLiteral("first-");
    std::vector<CellValue> cells;
    cells.reserve(size_t(kRows) * kColumns);
    for (int r = 0; r < kRows; ++r) {
        const QString row = prefix + QString::number(r) + u'-';
        for (int c = 0; c < kColumns; ++c)
            cells.emplace_back(row + QString::number(c));
    }
    return TableData(columns, std::move(cells));
}
