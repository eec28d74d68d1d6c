#pragma once

// Reading a table file's fields as the texts a grid would show for them, without storing the table: for
// passing over many files quickly (finding text in a folder of tables).

#include "file_parser.h"

#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

/** What a read of shown fields found out about the table. */
struct ShownFieldsRead {
    bool read = false; // false: the bytes are no table (`error` says why) or the read was cancelled
    QString error;
    TableEncoding encoding = TableEncoding::Windows1252;
    QStringList columns;
    std::vector<ColumnKind> kinds; // each column's kind, as the reader infers it
    qsizetype rows = 0;
};

/**
 * Reads the bytes of a table file as parse_table_bytes does, on this thread: the same columns, kinds,
 * rows and failures. Instead of storing the cells, it hands `visit(row, column, utf8)` the text the grid
 * shows for each non-empty cell of the columns `wanted` picks by their kind, row by row, column by
 * column, as valid UTF-8 that lives for the call only.
 */
ShownFieldsRead read_shown_fields(const QByteArray &bytes, const CancelFlag *cancel,
                                  const std::function<bool(ColumnKind)> &wanted,
                                  const std::function<void(qsizetype, qsizetype, std::string_view)> &visit);
