#pragma once

#include "table_data.h"

/** One of the two tables the save loop alternates (`which` 0 or 1): several MB each, alike in size. */
inline TableData save_loop_table(int which)
{
    constexpr int kRows = 40000;
    constexpr int kColumns = 8;
    QStringList columns;
    for (int c = 0; c < kColumns; ++c)
        columns.append(QStringLiteral("column %1").arg(c));
    QList<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 0; r < kRows; ++r) {
        QStringList row;
        for (int c = 0; c < kColumns; ++c)
            row.append(QStringLiteral("%1-%2-%3").arg(which ? u"second" : u"first").arg(r).arg(c));
        rows.append(row);
    }
    return TableData::from_texts(columns, rows);
}
